// The archive's writing side: a capture file the writer reads on its own goes in exactly as the
// frames the load hands over, and the log is copied into the file while frames are added.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "archive/archive_feeder.h"
#include "archive/sqlite.h"
#include "archive_support.h"
#include "capture_generator.h"
#include "readers/streamed_load.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

struct Added {
    std::vector<StoredFrame> frames;
    std::vector<SourceCount> liveSources;  // of the live frame
    std::int64_t newFrames = 0, knownFrames = 0;
};

// A live frame, then the capture file (read by the writer, or handed over by the load's
// hooks), then another live frame.
Added AddAround(const TempDir& dir, const std::string& archive, const std::string& capture,
                bool writerReads) {
    std::string error;
    auto a = Archive::Open(archive, error);
    EXPECT_TRUE(a) << error;
    Added added;
    {
        ArchiveFeeder feeder(a.get(), nullptr);
        feeder.Feed(At(FrameOf(40, 1), kDay), "host:1");
        if (writerReads) {
            feeder.AddFile(CaptureKind::Kiss, capture);
        } else {
            DecoderState load;
            load.Images.directory = dir / "pictures";
            LoadHooks hooks;
            hooks.onFrame = feeder.HookFor(capture);
            EXPECT_TRUE(StreamCaptureFile(load, CaptureKind::Kiss, capture, hooks).ok);
        }
        feeder.Feed(At(FrameOf(40, 1), kDay + 1000), "host:2");  // a copy of the first
        EXPECT_TRUE(feeder.Finish()) << feeder.Error();
        added.newFrames = feeder.NewFrames();
        added.knownFrames = feeder.KnownFrames();
    }
    added.frames = AllFrames(*a);
    for (const StoredFrame& f : added.frames)
        if (f.bytes == FrameOf(40, 1)) added.liveSources = a->SourcesOf(f.id);
    return added;
}

TEST(ArchiveFeeder, AFileTheWriterReadsGoesInAsTheLoadHandsItOver) {
    TempDir dir;
    // Twice the same frames: the second half are copies, the first half new.
    const auto capture = gen::GenerateCapture(CaptureKind::Kiss, 3000, 11);
    WriteFile(dir / "pass.kss", capture.bytes + capture.bytes);

    const Added handed = AddAround(dir, dir / "handed.sqlite", dir / "pass.kss", false);
    const Added read = AddAround(dir, dir / "read.sqlite", dir / "pass.kss", true);
    EXPECT_EQ(read.newFrames, handed.newFrames);
    EXPECT_EQ(read.knownFrames, handed.knownFrames);
    EXPECT_EQ(handed.newFrames + handed.knownFrames, 2 + 6000);
    ASSERT_EQ(read.frames.size(), handed.frames.size());
    for (std::size_t i = 0; i < read.frames.size(); ++i) {
        const StoredFrame &r = read.frames[i], &h = handed.frames[i];
        EXPECT_EQ(r.id, h.id) << i;
        EXPECT_EQ(r.bytes, h.bytes) << i;
        EXPECT_EQ(r.timeMs, h.timeMs) << i;
        EXPECT_EQ(r.timeSource, h.timeSource) << i;
    }
    ASSERT_EQ(read.liveSources.size(), 2u);  // the live frame before the file, its copy after
    EXPECT_EQ(read.liveSources[0].source, "host:1");
    EXPECT_EQ(read.liveSources[1].source, "host:2");
}

TEST(Archive, TheLogIsCopiedIntoTheFileWhileFramesAreAdded) {
    TempDir dir;
    const std::string path = dir / "a.sqlite";
    std::string error;
    auto a = Archive::Open(path, error);
    ASSERT_TRUE(a) << error;
    // Some 12 MiB of frames in several commits: more than one checkpoint's worth of log.
    constexpr int kFrames = 60'000;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(a->Add(At(FrameOf(200, i), kDay + i * 1000LL), "station-a.kss"),
                  AddOutcome::New);
        if (i % 10'000 == 9'999) {
            ASSERT_TRUE(a->Commit()) << a->Error();
        }
    }
    // The copies happen on a thread of their own: the file grows while the archive is open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(path) < (std::uintmax_t{8} << 20) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(std::filesystem::file_size(path), std::uintmax_t{8} << 20);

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

}  // namespace
}  // namespace nimbra::test
