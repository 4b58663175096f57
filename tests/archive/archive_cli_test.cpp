// nimbra-cli with the archive, end to end: two stations' overlapping captures go in, one clean
// timeline comes out, byte-identical to a capture of the same distinct frames in time order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "archive/sqlite.h"
#include "archive_support.h"
#include "capture_generator.h"
#include "readers/capture_readers.h"
#include "readers/kiss_codec.h"
#include "telemetry/hex.h"
#include "telemetry/unix_time.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

struct CliRun {
    // Stays -1 when the process did not end by exiting, for instance when it was killed by a
    // signal.
    int exitCode = -1;
    std::string out, err;
};

// `before`: shell commands run first in the same shell (a ulimit, say).
CliRun RunCli(const TempDir& dir, const std::string& args, const std::string& before = "") {
    // stdout and stderr go to files in a separate temporary directory, so they never mix with the
    // files the CLI writes in `dir`.
    TempDir capture;
    // The shell first changes into `dir`, so relative names in `args` resolve there; NIMBRA_CLI
    // must expand to a string literal, since it is joined to the literals beside it.
    const std::string command = before + "cd '" + dir.path() + "' && '" NIMBRA_CLI "' " + args +
                                " >'" + (capture / "out") + "' 2>'" + (capture / "err") + "'";
    const int status = std::system(command.c_str());
    // On POSIX std::system returns a wait status, which the W macros decode into the exit code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(capture / "out"),
            ReadFile(capture / "err")};
}

struct Frame {
    std::string bytes;
    std::int64_t ms;
};

// Each frame becomes two KISS frames: a time frame of 0x09 followed by ms + shiftMs as 8
// big-endian bytes, then a data frame of a 0 byte followed by the frame's bytes. Example: ms 1000
// with shift 5000 gives 0x09 then 00 00 00 00 00 00 17 70.
std::string KissCapture(const std::vector<Frame>& frames, std::int64_t shiftMs) {
    std::string out;
    for (const auto& f : frames) {
        std::string time(1, '\x09');
        for (int i = 7; i >= 0; --i)
            time.push_back(
                static_cast<char>((static_cast<std::uint64_t>(f.ms + shiftMs) >> (8 * i)) & 0xFF));
        out += kiss::Encode(time) + kiss::Encode(std::string(1, '\0') + f.bytes);
    }
    return out;
}

std::string SatnogsCapture(const std::vector<Frame>& frames) {
    std::string out;
    // Lines are written newest first, so what is read back depends on the frame times and not on
    // the file order.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {  // newest first
        // Each line is "time|hex" with uppercase hex digits and a CRLF end.
        out += FormatUnixMillis(static_cast<std::uint64_t>(it->ms)) + "|";
        for (unsigned char c : it->bytes) {
            static const char* digits = "0123456789ABCDEF";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
        out += "\r\n";
    }
    return out;
}

class ArchiveCli : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto generated = gen::GenerateCapture(CaptureKind::Kiss, 300, 7);
        DecoderState scratch;
        LoadHooks hooks;
        // Every generated frame is expected to carry a time, since timeMs is dereferenced without
        // a check.
        hooks.onFrame = [&](const ReceivedFrame& f) {
            frames_.push_back({std::string(f.bytes), *f.timeMs});
            return false;
        };
        // The decoder state is only scratch; frames_ keeps the reference frames the tests compare
        // against.
        ReadKissBytes(scratch, generated.bytes, hooks);
        ASSERT_EQ(frames_.size(), 300u);
        // Station a heard frames 0..199, station b frames 100..299 five seconds later.
        WriteFile(dir_ / "station-a.csv", SatnogsCapture({frames_.begin(), frames_.begin() + 200}));
        // Station b hears frames 100..299 at 5000 ms later than station a, so frames 100..199 are
        // heard by both, and a has the earlier time for them.
        WriteFile(dir_ / "station-b.kss",
                  KissCapture({frames_.begin() + 100, frames_.end()}, 5000));
        // The timeline: each reception once, at its earliest time.
        WriteFile(dir_ / "timeline.kss",
                  KissCapture({frames_.begin(), frames_.begin() + 200}, 0) +
                      KissCapture({frames_.begin() + 200, frames_.end()}, 5000));
    }
    TempDir dir_;
    std::vector<Frame> frames_;
};

TEST_F(ArchiveCli, StationsGoInOnceAndComeOutAsTheTimeline) {
    // b goes in first with 200 new frames; a then adds frames 0..99 as new and 100..199 as known,
    // 300 new and 100 known in all. The timeline comparison below still expects a's earlier times
    // for 100..199.
    CliRun run = RunCli(dir_, "--archive db.sqlite station-b.kss station-a.csv");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("New frames: 300\nKnown frames: 100\n"), std::string::npos) << run.out;
    // Loading a again adds nothing: all 200 of its frames are known.
    run = RunCli(dir_, "--archive db.sqlite station-a.csv");
    EXPECT_NE(run.out.find("New frames: 0\nKnown frames: 200\n"), std::string::npos) << run.out;

    // The timeline capture's CSVs are the reference that the archive and the dedup outputs must
    // match byte for byte.
    ASSERT_EQ(RunCli(dir_, "--csv timeline.kss").exitCode, 0);
    // An archive with no input files and --csv writes out the whole archive under the name given.
    run = RunCli(dir_, "--archive db.sqlite --csv --name from-archive");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The dedup load of both captures drops the 100 frames heard twice, and its CSVs are expected
    // under station-b's name.
    run = RunCli(dir_, "--dedup --csv station-a.csv station-b.kss");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Duplicates: 100\n"), std::string::npos) << run.out;
    for (const char* group : {"_wod.csv", "_beacon.csv"}) {
        SCOPED_TRACE(group);
        const std::string expected = ReadFile(dir_ / ("timeline" + std::string(group)));
        // The size check keeps two empty outputs from passing as equal.
        ASSERT_GT(expected.size(), 1000u);
        EXPECT_TRUE(ReadFile(dir_ / ("from-archive" + std::string(group))) == expected);
        EXPECT_TRUE(ReadFile(dir_ / ("station-b" + std::string(group))) == expected);
    }
}

TEST_F(ArchiveCli, RangesInfoAndDefaultName) {
    ASSERT_EQ(RunCli(dir_, "--archive db.sqlite station-a.csv station-b.kss").exitCode, 0);
    // Frames 10..19 lie before frame 100, so only station a heard them, and the range holds
    // exactly ten frames.
    const std::string from = FormatUnixMillis(static_cast<std::uint64_t>(frames_[10].ms));
    const std::string to = FormatUnixMillis(static_cast<std::uint64_t>(frames_[19].ms));
    CliRun run = RunCli(
        dir_, "--archive db.sqlite --log range.log --csv --from '" + from + "' --to '" + to + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadFile(dir_ / "range.log");
    // The log has one line per frame in the range.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 10);
    // "YYYY-MM-DD ..." becomes "YYYYMMDD" for the default name, which joins the first and last
    // days of the range.
    const std::string day = from.substr(0, 4) + from.substr(5, 2) + from.substr(8, 2);
    const std::string lastDay = to.substr(0, 4) + to.substr(5, 2) + to.substr(8, 2);
    EXPECT_TRUE(
        std::filesystem::exists(dir_ / ("nimbra_archive_" + day + "_" + lastDay + "_beacon.csv")));

    run = RunCli(dir_, "--archive db.sqlite --info");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("First reception: " +
                           FormatUnixMillis(static_cast<std::uint64_t>(frames_[0].ms))),
              std::string::npos);
    // Each source reports 200 frames, though b added only 100 new ones, so the count is per
    // source's receptions and not per frame that source was first to bring.
    EXPECT_NE(run.out.find("  station-a.csv: 200 frames\n  station-b.kss: 200 frames\n"),
              std::string::npos)
        << run.out;
}

// Input that is not what it claims to be, through every path of the command line: hex that is
// not hex is decoded as always, reported and kept out of the archive; a time frame that holds
// no valid time leaves its frame untimed in the load, the CSV and the archive alike.
TEST(ArchiveCliInput, NotHexAndBadTimeFramesInEveryPath) {
    TempDir dir;
    // A 38-byte frame of one repeated byte serves as a beacon; the frame on the third line uses
    // another byte, so the two frames differ.
    const std::string beacon = std::string(38, '\x4E');
    // The middle line's payload, ZZZZ, is not hex.
    WriteFile(dir / "pass.csv", "2024-03-21 10:15:02|" + ToHex(beacon) + "\r\n" +
                                    "2024-03-21 10:15:01|ZZZZ\r\n" + "2024-03-21 10:15:00|" +
                                    ToHex(std::string(38, '\x4F')) + "\r\n");
    CliRun run = RunCli(dir, "--archive db.sqlite --log pass.log pass.csv");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Beacons: 2\n"), std::string::npos) << run.out;  // as always
    // "2024-03-21 10:15:01|" is 20 characters, so the first payload character, the bad "Z", is at
    // column 21.
    EXPECT_NE(run.out.find("Not hex: pass.csv: 1 line of hex that is not hex (line 2, column 21: "
                           "\"Z\")\n"),
              std::string::npos)
        << run.out;
    // Only the two hex lines reach the archive, although the bad line is still counted among the
    // beacons.
    EXPECT_NE(run.out.find("New frames: 2\n"), std::string::npos) << run.out;  // not the ZZZZ
    EXPECT_NE(ReadFile(dir / "pass.log").find("... pass.csv: 1 line of hex that is not hex"),
              std::string::npos);

    // The same report appears in the JSON output with its line, column and character.
    run = RunCli(dir, "--json pass.csv");
    EXPECT_NE(run.out.find(R"("not_hex": {
        "lines": 1,
        "first": [
          {
            "line": 2,
            "column": 21,
            "character": "Z"
          }
        ]
      })"),
              std::string::npos)
        << run.out;

    // A time frame of escape and control bytes before a beacon, a good one before another.
    WriteFile(dir / "hostile.kss", kiss::Encode("\x09\x1b]0;PWNED\x07") +
                                       kiss::Encode(std::string(1, '\0') + beacon) +
                                       kiss::Encode("\x09"
                                                    "2024-03-21 10:16:00") +
                                       kiss::Encode(std::string(1, '\0') + std::string(38, 'P')));
    // The first time frame holds escape and control bytes, and no valid time; the second time
    // frame holds a real time.
    run = RunCli(dir, "--archive hostile.sqlite --csv hostile.kss");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string csv = ReadFile(dir / "hostile_beacon.csv");
    // Neither the escape byte nor the bell byte from the bad time frame reaches the CSV.
    EXPECT_EQ(csv.find('\x1b'), std::string::npos);
    EXPECT_EQ(csv.find('\x07'), std::string::npos);
    run = RunCli(dir, "--archive hostile.sqlite --csv --name range");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The archive keeps the frame without a time (last in a range), as the load had it.
    const std::string range = ReadFile(dir / "range_beacon.csv");
    // Splits on '\n'; a text that ends in '\n' gives no empty last element, because `at` then
    // reaches the text's size.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    };
    const auto loaded = lines(csv), ranged = lines(range);
    // Each file has three lines: the first line, then the two beacon rows.
    ASSERT_EQ(loaded.size(), 3u);
    ASSERT_EQ(ranged.size(), 3u);
    EXPECT_EQ(loaded[1].substr(0, 1), ";");  // untimed: an empty time field
    EXPECT_EQ(loaded[2].substr(0, 20), "2024-03-21 10:16:00;");
    // The range export orders the timed row first and the untimed row last, the opposite of the
    // load's file order, while the rows themselves are identical.
    EXPECT_EQ(ranged[1], loaded[2]);
    EXPECT_EQ(ranged[2], loaded[1]);
}

TEST_F(ArchiveCli, RangeEndsAsDatesAndIso8601) {
    ASSERT_EQ(RunCli(dir_, "--archive db.sqlite station-a.csv station-b.kss").exitCode, 0);
    // The frames of a range, as its log lists them.
    auto range = [&](const std::string& bounds) {
        const CliRun run = RunCli(dir_, "--archive db.sqlite --log range.log " + bounds);
        EXPECT_EQ(run.exitCode, 0) << bounds << ": " << run.err;
        return ReadFile(dir_ / "range.log");
    };
    const std::string from = FormatUnixMillis(static_cast<std::uint64_t>(frames_[10].ms));
    const std::string to = FormatUnixMillis(static_cast<std::uint64_t>(frames_[19].ms));
    // Replacing the space at index 10 of "YYYY-MM-DD hh:mm:ss" with 'T' gives the ISO 8601 form.
    auto iso = [](std::string t) { return t.replace(10, 1, "T"); };
    const std::string ten = range("--from '" + from + "' --to '" + to + "'");
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 10);
    // With or without a trailing Z, the ISO bounds select the same ten frames as the plain form.
    EXPECT_EQ(range("--from " + iso(from) + "Z --to " + iso(to) + "Z"), ten);
    EXPECT_EQ(range("--from " + iso(from) + " --to " + iso(to)), ten);

    // A bare date is the whole day, at either end.
    const std::string all = range("");
    const std::string first = FormatUnixMillis(static_cast<std::uint64_t>(frames_.front().ms));
    // The last frame's latest time is station b's, 5000 ms after its generated time.
    const std::string last = FormatUnixMillis(static_cast<std::uint64_t>(frames_.back().ms + 5000));
    // Bare dates stand for whole days, so the first and last days together cover every frame.
    EXPECT_EQ(range("--from " + first.substr(0, 10) + " --to " + last.substr(0, 10)), all);
}

TEST_F(ArchiveCli, InfoAsJson) {
    ASSERT_EQ(RunCli(dir_, "--archive db.sqlite station-a.csv station-b.kss").exitCode, 0);
    const CliRun run = RunCli(dir_, "--archive db.sqlite --info --json");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["archive"], "db.sqlite");
    // The kinds add up to the 300 distinct frames, not the 400 receptions.
    EXPECT_EQ(j["frames"]["beacon"].get<std::int64_t>() + j["frames"]["wod"].get<std::int64_t>() +
                  j["frames"]["image"].get<std::int64_t>() +
                  j["frames"]["other"].get<std::int64_t>(),
              300);
    EXPECT_EQ(j["first"], FormatUnixMillis(static_cast<std::uint64_t>(frames_[0].ms)));
    EXPECT_EQ(j["sources"], nlohmann::json::parse(R"([{"source": "station-a.csv", "frames": 200},
        {"source": "station-b.kss", "frames": 200}])"));
}

TEST_F(ArchiveCli, AnArchiveInAMissingFolderIsAnErrorAndNoFolderIsMade) {
    // A missing folder is an error (exit 1), no folder is created, and the CSV load still
    // finishes.
    const CliRun load = RunCli(dir_, "--archive no/such/db.sqlite --csv station-a.csv");
    EXPECT_EQ(load.exitCode, 1);
    EXPECT_NE(load.err.find("The archive no/such/db.sqlite cannot be created: there is no folder "
                            "no/such."),
              std::string::npos)
        << load.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "station-a_beacon.csv"));  // the load goes on

    // A range load from an archive that is not there: its one message, and nothing written.
    const CliRun range = RunCli(dir_, "--archive gone.sqlite --csv --tlm 1 --log range.log");
    EXPECT_EQ(range.exitCode, 1);
    EXPECT_EQ(range.err, "nimbra-cli: The archive gone.sqlite does not exist yet.\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "range.log"));
}

TEST_F(ArchiveCli, AReaderBesideACommandLineThatAdds) {
    // A second station's large capture is added while this process (as the window would)
    // reads the same archive over and over: neither fails.
    const auto big = gen::GenerateCapture(CaptureKind::Kiss, 40'000, 11);
    WriteFile(dir_ / "big.kss", big.bytes);
    ASSERT_EQ(RunCli(dir_, "--archive db.sqlite station-a.csv").exitCode, 0);
    std::string error;
    auto reader = Archive::Open(dir_ / "db.sqlite", error);
    ASSERT_TRUE(reader) << error;

    // The child runs the CLI, which adds big.kss to the archive, while the parent keeps reading
    // from and writing to the same archive.
    const pid_t cli = fork();
    ASSERT_GE(cli, 0);
    if (cli == 0) {
        // Exit codes 126 and 127 mark a failed setup or a failed exec in the child, and the
        // parent's exit check then fails.
        if (chdir(dir_.path().c_str()) != 0) _exit(126);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execl(NIMBRA_CLI, NIMBRA_CLI, "--archive", "db.sqlite", "--images", ".", "big.kss",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0, reads = 0;
    std::size_t seen = 0;
    // The loop runs until the child has ended, because waitpid with WNOHANG returns 0 while it is
    // still running.
    do {
        std::size_t frames = 0;
        ASSERT_TRUE(reader->ForEachFrame({}, [&](const StoredFrame&) { ++frames; }))
            << reader->Error();
        EXPECT_GE(frames, seen);  // never less than before: whole batches or nothing
        seen = frames;
        // Frame 0 is already stored from station a, so the add reports it as known, and each
        // commit is a write alongside the CLI's own writes.
        EXPECT_EQ(reader->Add(At(frames_[0].bytes, frames_[0].ms), "window"), AddOutcome::Known);
        ASSERT_TRUE(reader->Commit()) << reader->Error();
        ++reads;
    } while (waitpid(cli, &status, WNOHANG) == 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(reads, 0);
    std::size_t frames = 0;
    reader->ForEachFrame({}, [&](const StoredFrame&) { ++frames; });
    // At the end the archive holds station a's 200 frames plus every frame of the big capture, so
    // none of them coincide.
    EXPECT_EQ(frames, 200u + static_cast<std::size_t>(big.frames));
}

TEST_F(ArchiveCli, ALoadGoesOnWhenTheArchiveCannotBeUsed) {
    // The file only has the .sqlite name; it is not a database.
    WriteFile(dir_ / "notes.sqlite", "not a database at all, just some text\n");
    const CliRun run = RunCli(dir_, "--archive notes.sqlite --csv station-a.csv");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not an SQLite database"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "station-a_beacon.csv"));
    // The unusable file is left byte for byte as it was.
    EXPECT_EQ(ReadFile(dir_ / "notes.sqlite"), "not a database at all, just some text\n");
    // A range bound without --archive is a usage error, which exits with 2.
    EXPECT_EQ(RunCli(dir_, "--from '2024-01-01 00:00:00' station-a.csv").exitCode, 2);
}

TEST_F(ArchiveCli, AFileSizeLimitIsAFullDiskAndJsonSaysTheMessagesThemselves) {
    WriteFile(dir_ / "big.kss", gen::GenerateCapture(CaptureKind::Kiss, 40'000, 11).bytes);
    // The ulimit applies only to that shell and the CLI it starts, so the archive's writes reach
    // the size limit partway through the load.
    const CliRun run = RunCli(dir_, "--json --limits /nonexistent --archive db.sqlite big.kss",
                              "ulimit -f 2000 && ");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("the file size limit is reached"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("db.sqlite: the file size limit is reached"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("/nonexistent: No such file or directory"), std::string::npos)
        << run.out;
    // The JSON output carries the messages themselves, with no pointer to messages printed
    // elsewhere.
    EXPECT_EQ(run.out.find("see the messages above"), std::string::npos) << run.out;
}

TEST_F(ArchiveCli, CheckFindsAFlippedBitAndNoLoadDecodesIt) {
    ASSERT_EQ(RunCli(dir_, "--archive db.sqlite station-a.csv").exitCode, 0);
    CliRun run = RunCli(dir_, "--archive db.sqlite --check");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("SQLite's check: ok\nFrames checked: 200\nNothing is damaged.\n"),
              std::string::npos)
        << run.out;
    {
        // The block closes the database before the CLI opens it again.
        sql::Database db(dir_ / "db.sqlite", SQLITE_OPEN_READWRITE);
        sql::Statement read(db, "SELECT bytes FROM batches WHERE id = 1");
        ASSERT_TRUE(read.Step());
        std::string bytes(read.Blob(0));
        // The read is reset before the update, so it no longer holds the row being changed.
        read.Reset();
        bytes[3] ^= 0x01;  // the first frame stored
        sql::Statement write(db, "UPDATE batches SET bytes = ?1 WHERE id = 1");
        write.BindBlob(1, bytes);
        write.Step();
    }
    run = RunCli(dir_, "--archive db.sqlite --check");
    // The check now exits with 1 and names the damaged entry by the reception time of frames_[0].
    EXPECT_EQ(run.exitCode, 1);
    const std::string when = FormatUnixMillis(static_cast<std::uint64_t>(frames_[0].ms));
    EXPECT_NE(
        run.out.find("Damaged: 1 damaged entry of the archive was skipped (received " + when + ")"),
        std::string::npos)
        << run.out;
    // An export from the damaged archive also exits with 1 and reports the skipped entry on
    // stderr.
    run = RunCli(dir_, "--archive db.sqlite --csv --name range");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("1 damaged entry"), std::string::npos) << run.err;
}

TEST_F(ArchiveCli, AUsageErrorMakesNoArchive) {
    // Each argument list is a usage error (exit 2) and is rejected before the archive file is
    // created.
    for (const char* args : {"--archive new.sqlite --live nohost", "--archive new.sqlite x.xyz",
                             "--archive new.sqlite --tlm 0 station-a.csv"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(RunCli(dir_, args).exitCode, 2);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "new.sqlite"));
    }
}

}  // namespace
}  // namespace nimbra::test
