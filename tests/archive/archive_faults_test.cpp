// The archive's faults: files that are not archives, a full disk, a read-only file, a process
// killed while adding, and a reader beside a writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "archive/archive_feeder.h"
#include "archive/live_archive.h"
#include "archive/sqlite.h"
#include "archive_support.h"
#include "readers/kiss_codec.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

// Each case builds a file at its own path, then both a writable and a read-only open must refuse
// it with that case's reason; the writable open must also say the file is left alone, and the
// file's bytes must match exactly what was there before the attempt.
TEST(ArchiveFaults, FilesThatAreNotArchivesAreLeftAsTheyAre) {
    TempDir dir;
    struct Case {
        const char* name;
        // Builds the file at the given path; the opens below must not change what it leaves there.
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"text", [](const std::string& p) { WriteFile(p, "station log\nnot a database\n"); },
         "not an SQLite database, or it is damaged"},
        {"damaged",
         [](const std::string& p) {
             std::string error;
             {
                 // The archive is closed when this scope ends, so the file is whole on disk before
                 // its bytes are read back and damaged; the add is never committed explicitly, so
                 // the case relies on closing to store it.
                 auto a = Archive::Open(p, error);
                 a->Add(At(FrameOf(38, 1), kDay), "s");
             }
             std::string bytes = ReadFile(p);
             // Overwrites the first 100 bytes, the size of the SQLite file header, with one filler
             // value; every byte after them stays as written.
             for (std::size_t i = 0; i < 100; ++i)
                 bytes[i] = static_cast<char>(0xA5);  // the header is gone
             WriteFile(p, bytes);
         },
         "not an SQLite database, or it is damaged"},
        {"truncated",
         [](const std::string& p) {
             std::string error;
             {
                 auto a = Archive::Open(p, error);
                 a->Add(At(FrameOf(38, 1), kDay), "s");
             }
             const std::string bytes = ReadFile(p);
             // The file loses only its last byte, so its final page is cut short.
             WriteFile(p, bytes.substr(0, bytes.size() - 1));
         },
         "not an SQLite database, or it is damaged"},
        {"foreign",
         [](const std::string& p) {
             // A sound SQLite file whose only table is unknown to the archive and whose
             // user_version is left at its default; the expected message names another program.
             sql::Database db(p, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             db.Exec("CREATE TABLE contacts(name TEXT)");
         },
         "another program"},
        {"newer",
         [](const std::string& p) {
             sql::Database db(p, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             // Only the schema version is set, to a value the expected message calls newer than
             // this program.
             db.Exec("PRAGMA user_version = 99");
         },
         "newer version"},
        {"negative",
         [](const std::string& p) {
             sql::Database db(p, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             // A negative version is reported with its number rather than as newer.
             db.Exec("PRAGMA user_version = -1");
         },
         "schema version -1 is none this program knows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file in the shared temporary folder, named after the case.
        const std::string path = dir / c.name;
        c.make(path);
        // The snapshot is taken after the file is made and before any open, so the comparison
        // below catches any write a refused open makes, such as a new header or schema.
        const std::string before = ReadFile(path);
        std::string error;
        EXPECT_FALSE(Archive::Open(path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("It is left as it is."), std::string::npos) << error;
        EXPECT_TRUE(ReadFile(path) == before);
        Archive::Options readOnly;
        readOnly.readOnly = true;
        // The read-only option must refuse the same files for the same reason.
        EXPECT_FALSE(Archive::Open(path, error, readOnly));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ArchiveFaults, FullDiskRollsTheBatchBackAndSaysSo) {
    TempDir dir;
    std::string error;
    Archive::Options options;
    // maxBytes caps the archive at 256 * 1024 bytes, and the test expects reaching that cap to be
    // reported as a full disk.
    options.maxBytes = 256 * 1024;
    auto a = Archive::Open(dir / "a.sqlite", error, options);
    ASSERT_TRUE(a) << error;
    // One hundred 138-byte frames with distinct seeds and times 1000 ms apart fit under the cap
    // and are committed as the baseline.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a->Add(At(FrameOf(138, i), kDay + i * 1000), "s"), AddOutcome::New);
    ASSERT_TRUE(a->Commit());
    AddOutcome last = AddOutcome::New;
    // Keeps adding until an add fails or 9,900 more frames have been tried; if no add fails
    // because the cap is only met when the batch is written, the commit below must fail instead.
    for (int i = 100; i < 10'000 && last != AddOutcome::Failed; ++i)
        last = a->Add(At(FrameOf(138, i), kDay + i * 1000), "s");
    if (last != AddOutcome::Failed) {
        EXPECT_FALSE(a->Commit());
    }
    // Whichever step failed, the error must name the full disk.
    EXPECT_NE(a->Error().find("the disk is full"), std::string::npos) << a->Error();
    // Once failed, the archive refuses further adds, even a small frame that would be new.
    EXPECT_EQ(a->Add(At(FrameOf(38, 1), kDay), "s"), AddOutcome::Failed);
    EXPECT_EQ(AllFrames(*a).size(), 100u);  // the committed part, no half batch
    // Committed() counts only the first batch, not the frames of the rolled-back one.
    EXPECT_EQ(a->Committed().newFrames, 100);

    Archive::Options readOnly;
    readOnly.readOnly = true;
    // A fresh read-only open sees the same 100 frames, so the rollback reached the file and not
    // only this object's view.
    auto reader = Archive::Open(dir / "a.sqlite", error, readOnly);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(AllFrames(*reader).size(), 100u);
}

// The same cap must leave the reported new-frame counts equal to the frames actually stored, both
// for a capture file fed through ArchiveFeeder and for frames arriving one by one through
// LiveArchive.
TEST(ArchiveFaults, AfterAFullDiskTheCountsAreWhatWasCommitted) {
    TempDir dir;
    std::string capture;
    for (int i = 0; i < 6000; ++i)
        capture += kiss::Encode(std::string(1, '\0') + FrameOf(138, i));
    WriteFile(dir / "pass.kss", capture);
    Archive::Options small;
    small.maxBytes = 256 * 1024;
    {
        ArchiveFeeder feeder(dir / "a.sqlite", small, {{CaptureKind::Kiss, dir / "pass.kss"}});
        // Finish must report failure once the cap is reached; the feeder stays alive in this scope
        // so its count is read after the failure.
        EXPECT_FALSE(feeder.Finish());
        std::string error;
        Archive::Options readOnly;
        readOnly.readOnly = true;
        auto stored = Archive::Open(dir / "a.sqlite", error, readOnly);
        ASSERT_TRUE(stored) << error;
        // The feeder's count must match what a separate read-only open finds, not what it tried to
        // add.
        EXPECT_EQ(feeder.NewFrames(), static_cast<std::int64_t>(AllFrames(*stored).size()));
    }
    std::string error;
    auto a = Archive::Open(dir / "b.sqlite", error, small);
    ASSERT_TRUE(a) << error;
    std::int64_t clock = 0;
    // The lambda gives LiveArchive its time; it reads clock by reference, so raising clock by 100
    // after each frame moves time forward between adds.
    LiveArchive live(*a, "127.0.0.1:8100", [&] { return clock; });
    // Stops at the first failure so the comparison below sees the state right after the archive
    // filled.
    for (int i = 0; i < 3000 && !live.Failed(); ++i) {
        const std::string frame = std::string(1, '\0') + FrameOf(138, i);
        live.Add(KissFrame{frame, {}, kDay + i});
        clock += 100;
    }
    EXPECT_TRUE(live.Failed());
    EXPECT_EQ(live.NewFrames(), static_cast<std::int64_t>(AllFrames(*a).size()));
}

// A KISS entry holding only the zero command byte carries an empty frame; the loader, the feeder
// and a direct Add must all treat it as no frame at all.
TEST(ArchiveFaults, AnEmptyFrameIsNoneForTheArchiveAsForTheLoad) {
    TempDir dir;
    const std::string beacon = FrameOf(38, 1);
    WriteFile(dir / "pass.kss", kiss::Encode(std::string(1, '\0')) +
                                    kiss::Encode(std::string(1, '\0') + beacon));
    DecoderState load;
    ASSERT_TRUE(LoadKissFile(load, dir / "pass.kss").ok);
    // The loader must not count the empty frame as an other frame.
    EXPECT_EQ(load.OtherFrameCount, 0);
    ArchiveFeeder feeder(dir / "a.sqlite", {}, {{CaptureKind::Kiss, dir / "pass.kss"}});
    ASSERT_TRUE(feeder.Finish()) << feeder.Error();
    // Only the beacon is stored.
    EXPECT_EQ(feeder.NewFrames(), 1);
    std::string error;
    auto a = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(a) << error;
    // Empty bytes give the Empty outcome rather than New or Failed.
    EXPECT_EQ(a->Add(At("", kDay), "s"), AddOutcome::Empty);
    const auto info = a->Info();
    ASSERT_TRUE(info);
    // The summary confirms nothing was filed under Other and the one beacon under Beacon.
    EXPECT_EQ(info->framesByKind[static_cast<int>(FrameKind::Other)], 0);
    EXPECT_EQ(info->framesByKind[static_cast<int>(FrameKind::Beacon)], 1);
}

// A read-only archive must still read every frame and refuse adds with a message naming read-only,
// whether read-only was asked for or follows from the file's permissions.
TEST(ArchiveFaults, ReadOnlyArchiveStillLoadsRanges) {
    TempDir dir;
    const std::string path = dir / "a.sqlite";
    std::string error;
    {
        auto a = Archive::Open(path, error);
        // The single frame is stored by closing the writable archive at the end of this scope.
        a->Add(At(FrameOf(38, 1), kDay), "s");
    }
    Archive::Options readOnly;
    readOnly.readOnly = true;
    std::vector<std::unique_ptr<Archive>> opened;
    // This open asks for read-only itself, and happens before the chmod, while the file is still
    // writable.
    opened.push_back(Archive::Open(path, error, readOnly));
    ::chmod(path.c_str(), 0444);
    // The default open is tried only when the process really cannot write the file; it must then
    // come up read-only instead of failing.
    if (::access(path.c_str(), W_OK) != 0)  // a superuser may write to any file
        opened.push_back(Archive::Open(path, error));
    for (auto& a : opened) {
        ASSERT_TRUE(a) << error;
        EXPECT_TRUE(a->ReadOnly());
        EXPECT_EQ(AllFrames(*a).size(), 1u);
        // Adding a new frame fails rather than being held for a later commit.
        EXPECT_EQ(a->Add(At(FrameOf(38, 2), kDay), "s"), AddOutcome::Failed);
        EXPECT_NE(a->Error().find("read-only"), std::string::npos) << a->Error();
    }
    ::chmod(path.c_str(), 0644);
}

TEST(ArchiveFaults, AnArchiveWhereNothingCanBeWrittenIsStillRead) {
    // A folder and a file nobody may write (as on a read-only mount): the shared-memory file
    // beside the archive cannot be made either.
    TempDir dir;
    // The archive lives in a subfolder so that folder's permissions can be taken away while the
    // temporary root stays reachable.
    const std::string folder = dir / "ro", path = folder + "/a.sqlite";
    std::string error;
    {
        // Written while the folder is still writable: two frames 90 seconds apart.
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        a->Add(At(FrameOf(38, 1), kDay), "s");
        a->Add(At(FrameOf(38, 2), kDay + 90'000), "s");
    }
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    ::chmod(path.c_str(), 0444);
    // The check runs in a child so it can drop to another user without changing the test process;
    // each failing step exits with its own code from 10 to 13.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A superuser may write anywhere: the check runs as nobody.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        std::string why;
        Archive::Options readOnly;
        readOnly.readOnly = true;
        // Both an explicit read-only open and a default open must succeed on the unwritable
        // folder.
        for (const auto& options : {readOnly, Archive::Options{}}) {
            auto a = Archive::Open(path, why, options);
            if (!a) _exit(11);
            std::size_t frames = 0;
            // Both stored frames must be delivered and ForEachFrame must report success.
            if (!a->ForEachFrame({}, [&](const StoredFrame&) { ++frames; }) || frames != 2)
                _exit(12);
            if (a->Add(At(FrameOf(38, 3), kDay), "s") != AddOutcome::Failed ||
                a->Error().find("read-only") == std::string::npos)
                _exit(13);
        }
        _exit(0);
    }
    int status = 0;
    // The folder is made writable again before any assertion can return early, so the temporary
    // folder can still be removed.
    waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Reading must not have created the shared-memory file beside the archive.
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
}

// Ten rounds of two processes racing to create and fill the same new archive file; both must
// succeed and every frame of both must be stored.
TEST(ArchiveFaults, TwoLoadsCreatingOneArchiveBothLand) {
    TempDir dir;
    constexpr int kRounds = 10, kFrames = 50;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string path = dir / ("a" + std::to_string(round) + ".sqlite");
        int go[2];
        // The pipe is a start gate: no byte is ever written, so each child's read returns 0 only
        // once every write end is closed, which happens when the parent closes its own after
        // forking both.
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                // The child closes its own copy of the write end, or its read would never see end
                // of file.
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(10);  // all start when the pipe closes
                std::string error;
                auto a = Archive::Open(path, error);
                if (!a) {
                    std::fprintf(stderr, "%s\n", error.c_str());  // the test's output says why
                    _exit(11);
                }
                // Seeds c * 1000 + i keep the two children's frames distinct, so all 100 must be
                // New and none may match the other child's.
                for (int i = 0; i < kFrames; ++i)
                    if (a->Add(At(FrameOf(38, c * 1000 + i), kDay + i * 1000), "s") !=
                        AddOutcome::New)
                        _exit(12);
                // The exit code tells the parent whether the final commit succeeded.
                _exit(a->Commit() ? 0 : 13);
            }
        }
        close(go[0]);
        close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        std::string error;
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        EXPECT_EQ(AllFrames(*a).size(), std::size_t{2 * kFrames});
    }
}

// A child adds frames forever, committing every 2000 and signalling each commit with a byte; after
// three signals it is killed, and the file must pass SQLite's integrity check and still hold at
// least those 6000 frames.
TEST(ArchiveFaults, KilledWhileAddingKeepsEveryCommittedBatch) {
    TempDir dir;
    const std::string path = dir / "a.sqlite";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    constexpr int kBatches = 3, kPerBatch = 2000;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto a = Archive::Open(path, error);
        for (int i = 0;; ++i) {
            // All frames share one time but have distinct seeds; a failed open or add ends the
            // child, whose closed pipe then fails the parent's read.
            if (!a || a->Add(At(FrameOf(96, i), kDay), "s") == AddOutcome::Failed) _exit(1);
            if ((i + 1) % kPerBatch == 0) {
                // The byte is written only after Commit returns, so each byte the parent reads
                // stands for a finished commit.
                a->Commit();
                if (write(ready[1], "c", 1) != 1) _exit(1);
            }
        }
    }
    // The parent drops its write end so a child that exits early gives end of file instead of a
    // hang.
    close(ready[1]);
    char c;
    for (int i = 0; i < kBatches; ++i)
        ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);  // somewhere in the middle of a later batch
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The raw database is checked before any archive opens it, so the integrity check sees the
    // file as the killed process left it.
    sql::Database db(path, SQLITE_OPEN_READWRITE);
    sql::Statement check(db, "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    std::string error;
    auto reopened = Archive::Open(path, error);
    ASSERT_TRUE(reopened) << error;
    // At least, not exactly, since a later batch may have been committed before the kill.
    EXPECT_GE(AllFrames(*reopened).size(), std::size_t{kBatches * kPerBatch});
}

// A second Archive on the same file, opened while the first holds an uncommitted batch, must read
// at once and then write once the first has committed.
TEST(ArchiveFaults, ReaderAndSecondWriterBesideAnOpenBatch) {
    TempDir dir;
    const std::string path = dir / "a.sqlite";
    std::string error;
    auto writer = Archive::Open(path, error);
    ASSERT_TRUE(writer) << error;
    writer->Add(At(FrameOf(38, 1), kDay), "cli");
    writer->Commit();
    writer->Add(At(FrameOf(38, 2), kDay + 5000), "cli");  // a batch still open

    auto window = Archive::Open(path, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(AllFrames(*window).size(), 1u);  // what is committed, without waiting
    ASSERT_TRUE(writer->Commit());
    // The second archive can add and commit its own frame once the first has committed.
    EXPECT_EQ(window->Add(At(FrameOf(38, 3), kDay + 9000), "window"), AddOutcome::New);
    ASSERT_TRUE(window->Commit()) << window->Error();
    // The first archive then sees its own two frames and the one added through the second.
    EXPECT_EQ(AllFrames(*writer).size(), 3u);
}

// Frames are 38 bytes, so byte 38 + 5 lies in the second frame; key entries are 32 bytes, so byte
// 32 + 16 lies in the second key; each damage must be skipped on reading, the rest delivered
// intact, and the error must count the damaged entries and give a received time.
TEST(ArchiveFaults, ADamagedEntryIsNeverDecodedAndIsReportedWithItsTime) {
    struct Case {
        const char* name;
        std::function<void(std::string& keys, std::string& bytes)> damage;
        // How many entries the error must call damaged.
        std::int64_t damaged;
        // How many frames the read must still deliver.
        std::size_t kept;
        bool inKeys;  // found by the index, before any frame is read
    } cases[] = {
        {"a bit of the second frame flipped",
         [](std::string&, std::string& bytes) { bytes[38 + 5] ^= 0x04; }, 1, 2, false},
        {"the second key's offset changed",
         [](std::string& keys, std::string&) { keys[32 + 16] = 7; }, 1, 2, true},
        {"a batch of one key over and over",
         [](std::string& keys, std::string&) {
             // Keeps the first 32-byte key and repeats it 4096 times, so every entry after the
             // first duplicates it: 4095 are damaged and one frame survives.
             const std::string first = keys.substr(0, 32);
             keys.clear();
             for (int i = 0; i < 4096; ++i)
                 keys += first;
         },
         4095, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "a.sqlite";
        std::string error;
        {
            auto a = Archive::Open(path, error);
            ASSERT_TRUE(a) << error;
            // Three frames two minutes apart; the block below reads them back from the batch row
            // with id 1.
            for (int i = 0; i < 3; ++i)
                a->Add(At(FrameOf(38, i), kDay + i * 120'000), "s");
        }
        {
            sql::Database db(path, SQLITE_OPEN_READWRITE);
            // The batch row is read and rewritten directly through SQLite, bypassing the archive.
            sql::Statement read(db, "SELECT keys, bytes FROM batches WHERE id = 1");
            ASSERT_TRUE(read.Step());
            std::string keys(read.Blob(0)), bytes(read.Blob(1));
            // Keys and bytes are copied into strings first, then Reset ends the read before the
            // same connection runs the update.
            read.Reset();
            c.damage(keys, bytes);
            sql::Statement write(db, "UPDATE batches SET keys = ?1, bytes = ?2 WHERE id = 1");
            write.BindBlob(1, keys).BindBlob(2, bytes);
            write.Step();
        }
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        std::vector<StoredFrame> frames;
        // ForEachFrame must return false when any damage is met, yet still deliver the undamaged
        // frames.
        EXPECT_FALSE(a->ForEachFrame({}, [&](const StoredFrame& f) { frames.push_back(f); }));
        EXPECT_EQ(frames.size(), c.kept);
        for (const auto& f : frames)
            EXPECT_EQ(f.bytes, FrameOf(38, static_cast<int>((*f.timeMs - kDay) / 120'000)));
        // The count is followed by "damaged entr" so both "entry" and "entries" match.
        EXPECT_NE(a->Error().find(std::to_string(c.damaged) + " damaged entr"), std::string::npos)
            << a->Error();
        // This prefix fits the received time of each of the three frames.
        EXPECT_NE(a->Error().find("(received 2023-11-14 22:1"), std::string::npos) << a->Error();
        const auto info = a->Info();
        ASSERT_TRUE(info);
        // The summary counts only damage the key index shows; a flipped frame byte is seen only
        // when frames are read, so that case counts 0 there.
        EXPECT_EQ(info->damage.entries, c.inKeys ? c.damaged : 0);
    }
}

}  // namespace
}  // namespace nimbra::test
