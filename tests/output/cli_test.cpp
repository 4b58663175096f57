// nimbra-cli end to end: the built program runs in a fresh folder; its files must be the bytes
// the core writes for the same load, as the window's commands would write them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/limits_command.h"
#include "export_test_support.h"
#include "output/exports.h"
#include "readers/capture_readers.h"

namespace nimbra {
namespace {

struct CliRun {
    // Stays -1 when the program did not exit normally, for example when killed by a signal.
    int exitCode = -1;
    std::string out, err;
};

// Runs nimbra-cli with `args` (shell words) in `dir`, with `env` assignments before it.
CliRun RunCli(const test::TempDir& dir, const std::string& args, const std::string& env = "") {
    // Output and error go to their own temporary folder, so they never appear in `dir`, whose
    // listing the tests compare.
    test::TempDir capture;
    // The locale variables are unset so the runner's locale can't change number formats; `env`
    // then adds back what a test asks for. The program path comes from NIMBRA_CLI.
    const std::string command = "cd '" + dir.path() + "' && env -u LC_ALL -u LANG -u LC_NUMERIC " +
                                env + " '" NIMBRA_CLI "' " + args + " >'" + (capture / "out") +
                                "' 2>'" + (capture / "err") + "'";
    const int status = std::system(command.c_str());
    CliRun run;
    // WEXITSTATUS is only meaningful when WIFEXITED holds; any other end gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = test::ReadFile(capture / "out");
    run.err = test::ReadFile(capture / "err");
    return run;
}

// With default options copy_file throws if `to` already exists, so each test must copy into a
// fresh name.
void CopyCapture(const std::string& fixture, const std::string& to) {
    std::filesystem::copy_file(test::Fixture("captures/" + fixture), to);
}

TEST(Cli, UsageErrorsExitWithTwoAndWriteNothing) {
    struct Case {
        const char* args;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no capture file given"},
        {"--csv", "no capture file given"},
        {"--kind morse a.kss", "unknown kind morse"},
        {"--tlm 0 a.kss", "--tlm: needs a record position"},
        {"--tlm 2x a.kss", "--tlm = 2x"},
        {"a.kss --log", "--log: 1 required"},
        {"--verbose a.kss", "not expected: --verbose"},
        {"a.kss notes.dat", "cannot tell the kind of notes.dat"},
        {"--live 127.0.0.1:9 --duration -5", "--duration: needs a number of seconds above 0"},
        {"--live 127.0.0.1:9 --duration 0", "--duration: needs a number of seconds above 0"},
        {"--live 127.0.0.1:9 --duration 1e300", "--duration: needs a number of seconds above 0"},
        {"--live 127.0.0.1:9 --duration 31536001", "at most one year (31536000)"},
        {"--live 127.0.0.1:9 --duration nan", "--duration: needs a number of seconds above 0"},
        {"--archive a.db --from 2024-03-22 --to 2024-03-21", "--from is later than --to"},
        {"--archive a.db --from '2024-03-21 10:00:01' --to '2024-03-21 10:00:00'",
         "--from is later than --to"},
        {"--archive a.db --from 2024-03-21T10:00", "--from: needs a UTC time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        test::TempDir dir;
        // An empty a.kss exists, so each case fails on its arguments and never on a missing file.
        test::WriteFile(dir / "a.kss", "");
        const CliRun run = RunCli(dir, c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // One line naming the problem, not the whole help.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.err.ends_with(" (see nimbra-cli --help)\n")) << run.err;
        EXPECT_EQ(run.out, "");
        // After each usage error the folder still holds only a.kss: nothing was written.
        EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{"a.kss"});
    }

    test::TempDir dir;
    const CliRun help = RunCli(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 returns 0 only when the text starts with the given usage line.
    EXPECT_EQ(
        help.out.rfind("Usage: nimbra-cli [--kind kiss|text|satnogs] [--csv] [--tlm RECORD]", 0),
        0u);
    const CliRun version = RunCli(dir, "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("nimbra-cli 1.", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

TEST(Cli, OneLoadInTheWindowsOrderWithAllOutputs) {
    // Mixed kinds, each read by its extension. Sorted with letter case ignored, a.csv comes
    // before B.kss (byte order would put B first), so the outputs are named after B.kss.
    test::TempDir dir;
    CopyCapture("kiss_ts.kss", dir / "B.kss");
    CopyCapture("satnogs.csv", dir / "a.csv");
    // Pictures img_000 and img_001 are written during the load; the CSV files, the report and the
    // log follow, and img_002 comes last.
    const CliRun run = RunCli(dir, "--csv --tlm 8 --log frames.log --images pics B.kss a.csv");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "Beacons: 12\nWOD: 6\nImage: 12\nOther: 6\n"
              "pics/img_000.jpg has been written\npics/img_001.jpg has been written\n"
              "B_wod.csv has been written\nB_beacon.csv has been written\nB.tlm has been written\n"
              "frames.log has been written\npics/img_002.jpg has been written\n");

    // The same load through the core, as the window runs it.
    test::TempDir ref;
    DecoderState s;
    s.Images.directory = ref.path();
    s.ResetCounters();
    // The reference load takes the files in the same order the CLI used, a.csv before B.kss, with
    // the kind read from each extension.
    for (const std::string name : {"a.csv", "B.kss"}) {
        s.CurrentFile = dir / name;
        ASSERT_TRUE(LoadCaptureFile(s, *KindFromExtension(name), s.CurrentFile).ok);
    }
    // Pointing the current file into `ref` makes the reference outputs land there under the same
    // names as in `dir`.
    s.CurrentFile = ref / "B.kss";
    ASSERT_TRUE(WriteCsvFiles(s, '.').ok);
    ASSERT_TRUE(WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 8, '.')).ok);
    // This writes the picture still in progress, the one that became img_002 in the CLI run.
    ASSERT_TRUE(s.Images.WriteCurrentPicture());
    for (const std::string name : {"B_wod.csv", "B_beacon.csv", "B.tlm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::ReadFile(dir / name), test::ReadFile(ref / name));
    }
    // The CLI's frames.log must equal the frame log of the reference load byte for byte.
    EXPECT_EQ(test::ReadFile(dir / "frames.log"), s.FrameLog);
    for (const std::string name : {"img_000.jpg", "img_001.jpg", "img_002.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::ReadFile(dir / ("pics/" + name)), test::ReadFile(ref / name));
    }
    EXPECT_EQ(test::Listing(dir.path()),
              (std::vector<std::string>{"B.kss", "B.tlm", "B_beacon.csv", "B_wod.csv", "a.csv",
                                        "frames.log", "pics"}));
}

TEST(Cli, NonAsciiNamesInTheWindowsOrder) {
    // "Ärger" after "äpfel", Ä taken as ä as the window takes it (byte order would put it first).
    test::TempDir dir;
    CopyCapture("kiss_ts.kss", dir / "Ärger.kss");
    CopyCapture("kiss_ts.kss", dir / "äpfel.kss");
    const CliRun run = RunCli(dir, "--csv Ärger.kss äpfel.kss");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Ärger_wod.csv has been written\n"), std::string::npos) << run.out;
}

TEST(Cli, ImageFilesOnlyWhenAskedAndNeverOverAnEarlierRuns) {
    test::TempDir dir;
    CopyCapture("kiss_ts.kss", dir / "pass.kss");
    // Without --images no picture is written: the folder holds only the capture.
    CliRun run = RunCli(dir, "pass.kss");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{"pass.kss"});

    run = RunCli(dir, "--images pics pass.kss");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string first = test::ReadFile(dir / "pics/img_001.jpg");
    run = RunCli(dir, "--images pics pass.kss");  // a second run goes on at img_002
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("pics/img_002.jpg has been written\npics/img_003.jpg has been written"),
              std::string::npos)
        << run.out;
    // The second run numbered on from what it found, so the first run's picture is untouched.
    EXPECT_EQ(test::ReadFile(dir / "pics/img_001.jpg"), first);
    EXPECT_EQ(
        test::Listing(dir / "pics"),
        (std::vector<std::string>{"img_000.jpg", "img_001.jpg", "img_002.jpg", "img_003.jpg"}));
}

// A KISS capture of image frames: each a time frame, then chunk `number` of 128 bytes `fill`,
// with the JPEG markers where `start` or `end` ask for them.
struct ImageFrame {
    // A text time stamp, sent as its own frame before the chunk.
    const char* time;
    int number;
    char fill;
    bool start = false, end = false;
};
std::string ImageKiss(const std::vector<ImageFrame>& frames) {
    std::string out;
    for (const ImageFrame& f : frames) {
        out += std::string("\xC0\x09") + f.time + "\xC0";
        // 138 bytes: chunk number big-endian in bytes 4 and 5, then 128 fill bytes in 6 to 133.
        // For number 2000, byte 4 is 0x07 and byte 5 is 0xD0.
        std::string frame(138, '\0');
        frame[4] = static_cast<char>(f.number >> 8);
        frame[5] = static_cast<char>(f.number & 0xFF);
        std::fill(frame.begin() + 6, frame.begin() + 134, f.fill);
        // The start marker takes the first two chunk bytes; the end marker is written at byte 100,
        // inside the fill.
        if (f.start) frame.replace(6, 2, "\xFF\xD8");
        if (f.end) frame.replace(100, 2, "\xFF\xD9");
        // The two-byte length keeps the zero byte, which a plain C string would end at.
        out += std::string("\xC0\x00", 2) + frame + "\xC0";
    }
    return out;
}

TEST(Cli, PicturesAreWrittenAndSummedUpInReceptionOrder) {
    test::TempDir dir;
    // Three pictures: chunks 0, 2, 1 arriving out of order; chunks 0, 1 and an ending 5, plus
    // chunk 2000; and one whose chunk 0 is lost.
    test::WriteFile(dir / "pass.kss",
                    ImageKiss({{"2026-12-12 21:04:05", 0, 'a', true},
                               {"2026-12-12 21:04:06", 2, 'c', false, true},
                               {"2026-12-12 21:04:07", 1, 'b'},  // after a higher one
                               {"2026-12-12 21:09:10", 0, 'd', true},
                               {"2026-12-12 21:09:11", 1, 'e'},
                               {"2026-12-12 21:09:12", 5, 'f', false, true},
                               {"2026-12-12 21:09:13", 2000, 'g'},
                               {"2026-12-12 21:15:00", 1, 'h'},  // its chunk 0 lost
                               {"2026-12-12 21:15:01", 4, 'i'}}));
    const CliRun run = RunCli(dir, "--pictures out pass.kss");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Beacons: 0\nWOD: 0\nImage: 9\nOther: 0\n"
              "picture 2026-12-12 21:04:05: 3 of 3 chunks, complete\n"
              "picture 2026-12-12 21:09:10: 3 of 6 chunks, missing 2-4\n"
              "picture 2026-12-12 21:15:00: 2 of 5 chunks, missing 0, 2-3, end not received\n");
    // Chunk 2000 lies above 1024, so it is named on the error stream and left out; it is not
    // counted among the received chunks.
    EXPECT_EQ(run.err,
              "nimbra-cli: picture 2026-12-12 21:09:10: 1 chunk(s) numbered above 1024 not "
              "placed\n");
    EXPECT_EQ(test::Listing(dir / "out"),
              (std::vector<std::string>{"nimbra_20261212_210405.jpg", "nimbra_20261212_210910.jpg",
                                        "nimbra_20261212_211500.jpg"}));
    // The third picture file has all five chunk slots, 5 × 128 = 640 bytes, although only chunks 1
    // and 4 arrived.
    EXPECT_EQ(test::ReadFile(dir / "out/nimbra_20261212_211500.jpg").size(), 5u * 128);
    EXPECT_EQ(test::Listing(dir.path()), (std::vector<std::string>{"out", "pass.kss"}));

    // A folder that cannot be made: one message, the load and its other lines still done.
    const CliRun blocked = RunCli(dir, "--pictures pass.kss/sub pass.kss");
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.out.find("picture 2026-12-12 21:04:05: 3 of 3 chunks, complete\n"),
              std::string::npos);
    EXPECT_NE(blocked.err.find("nimbra-cli: pictures not written: pass.kss/sub: "),
              std::string::npos)
        << blocked.err;
}

TEST(Cli, AnUnreadableFileExitsWithOneAndTheRestIsStillDone) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");
    // gone.kss does not exist; pass.txt is still loaded and its CSV files written, and the run
    // exits 1.
    const CliRun run = RunCli(dir, "--csv --images . pass.txt gone.kss");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("gone.kss: No such file or directory"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.rfind("Beacons: 6\nWOD: 3\nImage: 6\n", 0), 0u) << run.out;
    // The beacon CSV must equal the golden file byte for byte.
    EXPECT_EQ(test::ReadFile(dir / "pass_beacon.csv"),
              test::ReadFile(std::string(NIMBRA_GOLDEN) + "/captures_beacon.csv"));
}

TEST(Cli, FolderGivesItsCapturesAndSkipsOtherFilesWithANote) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "caps");
    CopyCapture("pdu_ts.txt", dir / "caps/pass.txt");
    test::WriteFile(dir / "caps/README.md", "notes");
    test::WriteFile(dir / "caps/setup.sh", "");
    // Given a folder, the CLI reads the captures directly inside it and names the other files it
    // skipped.
    const CliRun run = RunCli(dir, "--images . caps");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "nimbra-cli: caps: skipped 2 files that are no captures (README.md, setup.sh)\n");
    EXPECT_EQ(run.out.rfind("Beacons: 6\nWOD: 3\nImage: 6\n", 0), 0u) << run.out;

    // Named directly, a file of no known kind is still a usage error.
    EXPECT_EQ(RunCli(dir, "caps/pass.txt caps/README.md").exitCode, 2);

    // A folder inside is no capture, whatever its name; a folder of no capture says so.
    test::TempDir other;
    // A folder named pass.kss inside `incoming` is skipped for being a folder, so `incoming`
    // yields no capture and the run still exits 0.
    std::filesystem::create_directories(other / "incoming/pass.kss");
    CopyCapture("kiss_ts.kss", other / "incoming/pass.kss/pass.kss");
    const CliRun nested = RunCli(other, "incoming");
    EXPECT_EQ(nested.exitCode, 0);
    EXPECT_EQ(nested.err,
              "nimbra-cli: incoming: skipped 1 folder (pass.kss); only the files directly inside "
              "are read\n"
              "nimbra-cli: incoming: no capture file in it\n");
}

TEST(Cli, TlmBeyondTheRecordsIsAnErrorWithoutAReport) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");
    // The load has 6 records, so position 7 is out of range: exit 1 and no report file.
    const CliRun run = RunCli(dir, "--images . --tlm 7 pass.txt");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--tlm 7: the load has only 6 record(s); no report written"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "pass.tlm"));
    // Position 6, the last record, writes the report.
    EXPECT_EQ(RunCli(dir, "--images . --tlm 6 pass.txt").exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "pass.tlm"));
}

TEST(Cli, JsonSummaryForStationScripts) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "caps");
    CopyCapture("pdu_ts.txt", dir / "caps/pass.txt");
    test::WriteFile(dir / "caps/README.md", "notes");
    // Outputs go under reports, pictures under pics; README.md is skipped and gone.kss fails.
    const CliRun run = RunCli(dir, "--json --csv --out-dir reports --images pics caps gone.kss");
    EXPECT_EQ(run.exitCode, 1);
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["counts"], nlohmann::json::parse(R"({"beacon":6,"wod":3,"image":6,"other":3})"));
    ASSERT_EQ(j["files"].size(), 2u);
    EXPECT_EQ(j["files"][0]["path"], "caps/pass.txt");
    EXPECT_EQ(j["files"][0]["kind"], "text");
    EXPECT_EQ(j["files"][0]["frames"], 18);
    EXPECT_FALSE(j["files"][0].contains("error"));
    EXPECT_EQ(j["files"][1]["path"], "gone.kss");
    EXPECT_EQ(j["files"][1]["error"], "No such file or directory");
    // The CSV files are named after gone.kss, the last file given, though it failed to load; the
    // outputs are listed in the order they were written.
    EXPECT_EQ(j["outputs"], nlohmann::json::parse(R"(["pics/img_000.jpg", "reports/gone_wod.csv",
        "reports/gone_beacon.csv", "pics/img_001.jpg"])"));
    EXPECT_EQ(j["skipped"].size(), 1u);
    EXPECT_EQ(j["errors"].size(), 1u);
    // "ok" is false because one file failed.
    EXPECT_EQ(j["ok"], false);
    EXPECT_TRUE(std::filesystem::exists(dir / "reports/gone_beacon.csv"));
}

TEST(Cli, JsonCountsEachFilesFramesWhenMergingDuplicates) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "a.txt");
    CopyCapture("pdu_ts.txt", dir / "b.txt");  // the same receptions again
    // The same files without --dedup give the frame counts each file must keep when --dedup is on.
    const auto plain = nlohmann::json::parse(RunCli(dir, "--json a.txt b.txt").out);
    const CliRun run = RunCli(dir, "--json --dedup a.txt b.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto merged = nlohmann::json::parse(run.out);
    ASSERT_EQ(merged["files"].size(), 2u);
    // Each file's frame count stays what the file holds, with or without merging.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(merged["files"][i]["frames"], plain["files"][i]["frames"]) << i;
    EXPECT_EQ(merged["files"][0]["frames"], 18);
    // All 18 frames of b.txt repeat a.txt, so all 18 are counted as duplicates.
    EXPECT_EQ(merged["counts"]["duplicates"], 18);
}

TEST(Cli, QuietPrintsErrorsOnly) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");
    // With --quiet a run without errors prints nothing on either stream.
    const CliRun ok = RunCli(dir, "--quiet --csv --images . pass.txt");
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out + ok.err, "");
    // A failing run under --quiet still names the missing file on the error stream.
    const CliRun failed = RunCli(dir, "--quiet pass.txt gone.kss");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("gone.kss"), std::string::npos);
}

TEST(Cli, KindOptionOverridesTheExtension) {
    test::TempDir dir;
    CopyCapture("satnogs.csv", dir / "pass.dat");
    // The .dat extension names no kind, so only --kind makes this load work.
    const CliRun run = RunCli(dir, "--kind satnogs --images . pass.dat");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Beacons: 6\nWOD: 3\nImage: 6\n", 0), 0u) << run.out;
}

TEST(Cli, DecimalSeparatorOfTheUsersLocale) {
    // No locale with a comma may be installed: build one for this run.
    test::TempDir locales;
    // localedef builds a de_DE locale into a temporary folder, and LOCPATH below points the
    // program at it; if it can't be built the test is skipped.
    if (std::system(
            ("localedef -i de_DE -f ISO-8859-1 '" + (locales / "de_DE") + "' >/dev/null 2>&1")
                .c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build de_DE here";
    test::TempDir dir;
    CopyCapture("kiss_ts.kss", dir / "pass.kss");
    const CliRun run = RunCli(dir, "--csv --images . pass.kss",
                              "LOCPATH='" + locales.path() + "' LC_NUMERIC=de_DE");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string expected = test::ReadFile(std::string(NIMBRA_GOLDEN) + "/captures_beacon.csv");
    // In the expected output every '.' becomes ',', so the test only passes if the program uses
    // the locale's separator everywhere.
    std::replace(expected.begin(), expected.end(), '.', ',');
    EXPECT_EQ(test::ReadFile(dir / "pass_beacon.csv"), expected);
}

TEST(Cli, LimitsPrintOneLinePerValueOutsideAndExitWithThreeOnRed) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");
    test::WriteFile(dir / "limits.csv",
                    "# station limits\n"
                    "34;1;2;9;10\n"
                    "5;;;100;110\n"
                    "7;x;;;\n"
                    "23;;;20;\n");
    test::WriteFile(dir / "amber.csv", "34;;;9;\n");
    const CliRun red = RunCli(dir, "--limits limits.csv --images . pass.txt");
    // Exit 3 because at least one value is red. Battery Volt 0.949 lies below red_low 1, and EPS
    // Temp 1 at 119 lies above red_high 110.
    EXPECT_EQ(red.exitCode, 3) << red.err;
    EXPECT_EQ(red.err,
              "nimbra-cli: limits.csv line 4: red_low \"x\" is not a number (line ignored)\n");
    EXPECT_EQ(red.out,
              "Beacons: 6\nWOD: 3\nImage: 6\nOther: 3\n"
              "./img_000.jpg has been written\n"
              "LIMIT;wod;1;2020-09-13 12:26:33;23;Solar 0 Volt;25.71;amber;high;20\n"
              "LIMIT;wod;1;2020-09-13 12:26:33;34;Battery Volt;9.185;amber;high;9\n"
              "LIMIT;wod;3;2020-09-13 13:26:40;34;Battery Volt;0.949;red;low;1\n"
              "LIMIT;beacon;4;2020-09-13 12:28:20;5;EPS Temp 1;119;red;high;110\n"
              "LIMIT;beacon;6;2020-09-13 12:29:20;5;EPS Temp 1;107;amber;high;100\n"
              "./img_001.jpg has been written\n");

    struct Case {
        const char* args;
        int exitCode;
    };
    // Amber alone exits 0; a missing limits file, or a missing capture together with red, exits 1.
    const Case cases[] = {
        {"--limits amber.csv --images . pass.txt", 0},            // amber only
        {"--limits missing.csv --images . pass.txt", 1},          // no limits file
        {"--limits limits.csv --images . pass.txt gone.txt", 1},  // red, but a file is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunCli(dir, c.args).exitCode, c.exitCode);
    }
}

TEST(Cli, ManyBadLimitsLinesAreNamedAFewThenCounted) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");
    std::string limits = "34;1;2;9;10\n";
    for (int i = 0; i < 25; ++i)
        limits += "not a limit\n";
    test::WriteFile(dir / "limits.csv", limits);
    const CliRun run = RunCli(dir, "--limits limits.csv pass.txt");
    EXPECT_EQ(run.exitCode, 3) << run.err;
    std::istringstream lines(run.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    // Ten messages name the first ten bad lines, and one more line counts the remaining 15.
    ASSERT_EQ(said.size(), 11u) << run.err;
    for (int i = 0; i < 10; ++i) {
        // Bad line i + 1 sits on file line i + 2, after the valid first line.
        EXPECT_EQ(said[i].rfind("nimbra-cli: limits.csv line " + std::to_string(i + 2) + ": ", 0),
                  0u);
        EXPECT_TRUE(said[i].ends_with(" (line ignored)")) << said[i];
    }
    EXPECT_EQ(said[10], "nimbra-cli: limits.csv: 15 more bad lines ignored (25 in all)");
}

TEST(Cli, JsonSummaryCarriesTheLimitAlerts) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");
    test::WriteFile(dir / "limits.csv", "34;1;;;\n");
    const CliRun run = RunCli(dir, "--json --limits limits.csv --images . pass.txt");
    EXPECT_EQ(run.exitCode, 3) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["limits"].size(), 1u);
    EXPECT_EQ(j["limits"][0]["band"], "red");
    // "ok" is true though a red alert was found: it does not reflect alerts, which show only in
    // the exit code 3.
    EXPECT_EQ(j["ok"], true);
    // Without --limits the summary has no "limits" key at all.
    EXPECT_FALSE(
        nlohmann::json::parse(RunCli(dir, "--json --images . pass.txt").out).contains("limits"));
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Cli, ExplainShowsTheBytesBehindEachValueOfOneRecordPosition) {
    test::TempDir dir;
    CopyCapture("pdu_ts.txt", dir / "pass.txt");  // 6 beacon and 3 WOD records
    // Position 1 prints beacon record 1 and WOD record 1, each with a hex dump of its frame and
    // one line per value.
    const CliRun one = RunCli(dir, "--explain 1 --images . pass.txt");
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(Has(one.out, "Beacon record 1, 2020-09-13 12:26:40, frame of 38 "
                                            "bytes:\n  0000  ")) << one.out;
    EXPECT_TRUE(Has(one.out, "WOD record 1, 2020-09-13 12:26:33, frame of 96 "
                                            "bytes:\n  0000  ")) << one.out;
    EXPECT_TRUE(Has(one.out, "\n  0050  ")) << one.out;  // 16 bytes a row: 6 rows for WOD
    // Parameter 34 takes frame bytes 30 and 31: 0x23E1 is 9185, and 9185 / 1000 gives 9.185 V.
    EXPECT_TRUE(Has(one.out, 
                             "\n  34  Battery Volt (V)        30-31  23 E1        9185        "
                             "9.185 V             0x23E1 = 9185, / 1000 = 9.185 V\n")) << one.out;
    EXPECT_TRUE(Has(one.out, "\n  -   Satellite time          4-7    ")) << one.out;
    // Where each record's time came from, after its frame.
    EXPECT_TRUE(Has(one.out, "\n  time from a gr-satellites time line\n  #   field")) << one.out;
    EXPECT_TRUE(Has(one.out, "\n  time from the satellite's own clock (WOD)\n  #   field"))
        << one.out;

    const CliRun four = RunCli(dir, "--explain 4 --images . pass.txt");
    EXPECT_EQ(four.exitCode, 0) << four.err;
    EXPECT_TRUE(Has(four.out, "Beacon record 4, 2020-09-13 12:28:20")) << four.out;
    EXPECT_TRUE(Has(four.out, "- 100 = 119 \u00B0C\n")) << four.out;
    // The load has only 3 WOD records, so position 4 shows a beacon and says there is no WOD
    // record.
    EXPECT_TRUE(Has(four.out, "WOD record 4: none, the load has 3\n")) << four.out;

    // Position 7 is past both groups, so the run fails with exit 1.
    const CliRun seven = RunCli(dir, "--explain 7 --images . pass.txt");
    EXPECT_EQ(seven.exitCode, 1);
    EXPECT_EQ(seven.err,
              "nimbra-cli: --explain 7: the load has no beacon or WOD record 7 (beacon records: 6, "
              "WOD records: 3)\n");
    // Position 0 is a usage error, exit 2.
    EXPECT_EQ(RunCli(dir, "--explain 0 pass.txt").exitCode, 2);
}

TEST(Cli, LimitAlertsAsJsonCarryTheSameFields) {
    test::TempDir dir;
    test::WriteFile(dir / "limits.csv", "34;1;;;\n5;;;;x\n");
    DecoderState s;
    s.Images.directory = dir.path();
    s.ResetCounters();
    ASSERT_TRUE(LoadCaptureFile(s, CaptureKind::Text, test::Fixture("captures/pdu_ts.txt")).ok);
    nlohmann::json alerts = nlohmann::json::array();
    std::ostringstream err;
    // The check stays ok despite the bad line; red is set by the one alert, WOD record 3 at 0.949
    // below 1.
    const cli::LimitsCheck check = cli::CheckLimitsFileJson(s, dir / "limits.csv", alerts, err);
    EXPECT_TRUE(check.ok);
    EXPECT_TRUE(check.red);
    EXPECT_NE(err.str().find("limits.csv line 2: "), std::string::npos);
    EXPECT_EQ(alerts, nlohmann::json::parse(R"([{"group": "wod", "record": 3,
        "time": "2020-09-13 13:26:40", "parameter": 34, "caption": "Battery Volt",
        "value": 0.949, "band": "red", "side": "low", "limit": 1.0}])"));
}

}  // namespace
}  // namespace nimbra
