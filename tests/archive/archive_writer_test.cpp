// The archive's writing side: capture files the writer reads on its own go in exactly as the
// frames a load reads, and the log is copied into the file while frames are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "archive/archive_feeder.h"
#include "archive/sqlite.h"
#include "archive_support.h"
#include "capture_generator.h"
#include "readers/streamed_load.h"
#include "telemetry/load_sink.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

struct Added {
    std::vector<StoredFrame> frames;
    std::vector<SourceCount> sources;
    AddCounts counts;
};

Added Stored(Archive& a, AddCounts counts) {
    Added added{AllFrames(a), {}, counts};
    if (auto info = a.Info()) added.sources = info->sources;
    return added;
}

// The frames of `files` as a load's hooks see them, added one by one.
Added AddAsTheLoadSeesThem(const std::string& archive, const std::vector<std::string>& files) {
    std::string error;
    auto a = Archive::Open(archive, error);
    EXPECT_TRUE(a) << error;
    AddCounts counts;
    for (const std::string& file : files) {
        DecoderState load;
        DiscardingSink sink;
        load.Sink = &sink;
        LoadHooks hooks;
        hooks.onFrame = [&](const ReceivedFrame& frame) {
            counts.Count(a->Add(frame, file));
            return false;
        };
        EXPECT_TRUE(StreamCaptureFile(load, CaptureKind::Kiss, file, hooks).ok);
    }
    EXPECT_TRUE(a->Commit()) << a->Error();
    return Stored(*a, counts);
}

TEST(ArchiveFeeder, TheWriterReadsTheFilesAsTheLoadReadsThem) {
    TempDir dir;
    // The second file holds the first one's frames again (copies) and frames of its own.
    const auto first = gen::GenerateCapture(CaptureKind::Kiss, 3000, 11);
    const auto second = gen::GenerateCapture(CaptureKind::Kiss, 2000, 12);
    WriteFile(dir / "a.kss", first.bytes);
    WriteFile(dir / "b.kss", second.bytes + first.bytes);
    const std::vector<std::string> files = {dir / "a.kss", dir / "b.kss"};

    const Added expected = AddAsTheLoadSeesThem(dir / "expected.sqlite", files);
    std::string error;
    auto a = Archive::Open(dir / "fed.sqlite", error);
    ASSERT_TRUE(a) << error;
    ArchiveFeeder feeder(*a);
    for (const std::string& file : files)
        feeder.AddFile(CaptureKind::Kiss, file);
    feeder.AddFile(CaptureKind::Kiss, dir / "missing.kss");  // the load says why: adds nothing
    bool done = false;
    feeder.Close({}, [&] { done = true; });
    ASSERT_TRUE(feeder.Finish()) << feeder.Error();
    EXPECT_TRUE(done);
    EXPECT_TRUE(feeder.Done());
    const Added fed = Stored(*a, {feeder.NewFrames(), feeder.KnownFrames()});

    EXPECT_EQ(fed.counts.newFrames, expected.counts.newFrames);
    EXPECT_EQ(fed.counts.knownFrames, expected.counts.knownFrames);
    EXPECT_EQ(fed.counts.knownFrames, 3000);
    ASSERT_EQ(fed.frames.size(), expected.frames.size());
    for (std::size_t i = 0; i < fed.frames.size(); ++i) {
        const StoredFrame &f = fed.frames[i], &e = expected.frames[i];
        EXPECT_EQ(f.id, e.id) << i;
        EXPECT_EQ(f.bytes, e.bytes) << i;
        EXPECT_EQ(f.timeMs, e.timeMs) << i;
        EXPECT_EQ(f.timeSource, e.timeSource) << i;
    }
    ASSERT_EQ(fed.sources.size(), 2u);
    for (std::size_t i = 0; i < fed.sources.size(); ++i) {
        EXPECT_EQ(fed.sources[i].source, expected.sources[i].source);
        EXPECT_EQ(fed.sources[i].frames, expected.sources[i].frames);
    }
}

// A pass loaded into a larger archive: the writer opens the archive itself and indexes only the
// pass's frames, and stores what a whole index would have.
TEST(ArchiveFeeder, APassIntoALargerArchiveIsStoredAsWithTheWholeIndex) {
    TempDir dir;
    const auto stored = gen::GenerateCapture(CaptureKind::Kiss, 12'000, 11);
    const auto heardBefore = gen::GenerateCapture(CaptureKind::Kiss, 1000, 14);
    const auto fresh = gen::GenerateCapture(CaptureKind::Kiss, 500, 12);
    WriteFile(dir / "stored.kss", stored.bytes);
    WriteFile(dir / "before.kss", heardBefore.bytes);
    WriteFile(dir / "pass.kss", fresh.bytes + heardBefore.bytes);
    AddAsTheLoadSeesThem(dir / "fed.sqlite", {dir / "stored.kss", dir / "before.kss"});
    std::filesystem::copy_file(dir / "fed.sqlite", dir / "expected.sqlite");

    const Added expected = AddAsTheLoadSeesThem(dir / "expected.sqlite", {dir / "pass.kss"});
    ArchiveFeeder feeder(dir / "fed.sqlite", Archive::Options{},
                         {{CaptureKind::Kiss, dir / "pass.kss"}});
    ASSERT_TRUE(feeder.Finish()) << feeder.Error();
    EXPECT_EQ(feeder.NewFrames(), expected.counts.newFrames);
    EXPECT_EQ(feeder.KnownFrames(), expected.counts.knownFrames);
    EXPECT_EQ(feeder.KnownFrames(), 1000);
    std::string error;
    auto a = Archive::Open(dir / "fed.sqlite", error);
    ASSERT_TRUE(a) << error;
    const Added fed = Stored(*a, {});
    ASSERT_EQ(fed.frames.size(), expected.frames.size());
    for (std::size_t i = 0; i < fed.frames.size(); ++i) {
        EXPECT_EQ(fed.frames[i].id, expected.frames[i].id) << i;
        EXPECT_EQ(fed.frames[i].bytes, expected.frames[i].bytes) << i;
        EXPECT_EQ(fed.frames[i].timeMs, expected.frames[i].timeMs) << i;
    }
    ASSERT_EQ(fed.sources.size(), expected.sources.size());
    for (std::size_t i = 0; i < fed.sources.size(); ++i)
        EXPECT_EQ(fed.sources[i].frames, expected.sources[i].frames) << i;
}

// Given every file up front, the writer stores them and closes the archive on its own, while
// the load may still be running: nobody has called Close() or Finish() yet.
TEST(ArchiveFeeder, TheWriterGivenEveryFileClosesTheArchiveWithoutWaitingForTheLoad) {
    TempDir dir;
    WriteFile(dir / "pass.kss", gen::GenerateCapture(CaptureKind::Kiss, 2000, 11).bytes);
    const std::string path = dir / "fed.sqlite";
    ArchiveFeeder feeder(path, Archive::Options{}, {{CaptureKind::Kiss, dir / "pass.kss"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!feeder.Done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(feeder.Done());
    feeder.AddFile(CaptureKind::Kiss, dir / "pass.kss");  // too late: adds nothing
    // Closed: the log was copied into the file and removed, and every frame is in.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    std::string error;
    auto a = Archive::Open(path, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(feeder.NewFrames() + feeder.KnownFrames(), 2000);
    EXPECT_EQ(static_cast<std::int64_t>(AllFrames(*a).size()), feeder.NewFrames());
    ASSERT_TRUE(feeder.Finish()) << feeder.Error();
    EXPECT_EQ(feeder.NewFrames() + feeder.KnownFrames(), 2000);
}

TEST(Archive, TheLogIsCopiedIntoTheFileWhileFramesAreAddedAndStaysBounded) {
    TempDir dir;
    const std::string path = dir / "a.sqlite";
    std::string error;
    Archive::Options options;
    options.logLimitBytes = std::int64_t{8} << 20;
    auto a = Archive::Open(path, error, options);
    ASSERT_TRUE(a) << error;
    // Some 30 MiB of frames in commits of 2 MiB: the log is copied as they come, and never
    // grows past its limit however far the copies lag behind.
    constexpr int kFrames = 150'000;
    std::uintmax_t largestLog = 0;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(a->Add(At(FrameOf(200, i), kDay + i * 1000LL), "station-a.kss"), AddOutcome::New);
        if (i % 10'000 == 9'999) {
            ASSERT_TRUE(a->Commit()) << a->Error();
        }
        if (i % 100 == 99) {
            std::error_code ec;
            largestLog = std::max(largestLog, std::filesystem::file_size(path + "-wal", ec));
        }
    }
    EXPECT_LE(largestLog, std::uintmax_t{8} << 20);
    // The copies happen on a thread of their own: the file has grown while the archive is open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(path) < (std::uintmax_t{16} << 20) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(std::filesystem::file_size(path), std::uintmax_t{16} << 20);

    a.reset();  // closing copies the rest and removes the log
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    sql::Database db(path, SQLITE_OPEN_READONLY);
    sql::Statement check(db, "PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    a = Archive::Open(path, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(AllFrames(*a).size(), std::size_t{kFrames});
}

TEST(ArchiveFeeder, FramesLongerThanTheFrameBufferAreKeptAsReceived) {
    TempDir dir;
    const std::string frame = FrameOf(600, 9);
    std::string text = "pdu_length = 600\ncontents = \n", hex;
    for (std::size_t off = 0; off < frame.size(); off += 16) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%04zx: ", off);
        text += offset;
        for (std::size_t k = off; k < std::min(frame.size(), off + 16); ++k) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(frame[k]));
            text += byte;
            hex += std::string(byte, 2);
        }
        text += "\n";
    }
    text += "***********************************\n";
    WriteFile(dir / "pass.txt", text);
    WriteFile(dir / "pass.csv", "2023-11-14 22:13:20|" + hex + "\r\n");
    for (const auto& [kind, name] :
         {std::pair{CaptureKind::Text, "pass.txt"}, std::pair{CaptureKind::Satnogs, "pass.csv"}}) {
        SCOPED_TRACE(name);
        const std::string path = dir / (std::string(name) + ".sqlite");
        ArchiveFeeder feeder(path, {}, {{kind, dir / name}});
        ASSERT_TRUE(feeder.Finish()) << feeder.Error();
        std::string error;
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        const auto frames = AllFrames(*a);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].bytes, frame);
    }
}

TEST(ArchiveFeeder, AnImportCutOffIsCompletedByTheNextAndSaysSo) {
    TempDir dir;
    const auto pass = gen::GenerateCapture(CaptureKind::Kiss, 1000, 21);
    WriteFile(dir / "pass.kss", pass.bytes);
    const std::string path = dir / "a.sqlite";
    {
        // An import killed half-way: its first frames committed, its mark left behind.
        std::string error;
        auto a = Archive::Open(path, error);
        ASSERT_TRUE(a) << error;
        EXPECT_FALSE(a->BeginImport(dir / "pass.kss"));
        int n = 0;
        DecoderState load;
        DiscardingSink sink;
        load.Sink = &sink;
        LoadHooks hooks;
        hooks.onFrame = [&](const ReceivedFrame& frame) {
            if (n++ < 500) a->Add(frame, dir / "pass.kss");
            return false;
        };
        StreamCaptureFile(load, CaptureKind::Kiss, dir / "pass.kss", hooks);
        ASSERT_TRUE(a->Commit()) << a->Error();
    }
    for (int round = 0; round < 2; ++round) {
        ArchiveFeeder feeder(path, {}, {{CaptureKind::Kiss, dir / "pass.kss"}});
        ASSERT_TRUE(feeder.Finish()) << feeder.Error();
        if (round == 0)
            EXPECT_GT(feeder.NewFrames(), 0);
        else
            EXPECT_EQ(feeder.NewFrames(), 0);
        EXPECT_EQ(feeder.Completed(), round == 0 ? std::vector<std::string>{dir / "pass.kss"}
                                                 : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace nimbra::test
