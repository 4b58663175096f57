// A live session's frames in the archive: their reception time, and commits that follow the
// frames closely enough that another reader (or a restart) sees them.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/live_archive.h"
#include "archive_support.h"
#include "readers/kiss_codec.h"
#include "test_support.h"

namespace nimbra::test {
namespace {

using namespace std::string_literals;

// Builds a time frame of one 0x09 byte followed by the eight bytes of millis, most significant
// first; for example, millis 0x0102 gives 09 00 00 00 00 00 00 01 02.
std::string TimeFrameOf(std::uint64_t millis) {
    std::string t(1, '\x09');
    for (int i = 7; i >= 0; --i)
        t.push_back(static_cast<char>(millis >> (8 * i)));
    return t;
}

// Each case pairs a time frame with the time and source it should yield. An empty or unparseable
// time frame falls back to the arrival time, 1234. Both the binary form and the text form after
// the 0x09 byte are expected to give kDay.
TEST(LiveArchive, TheTimeIsTheServersTimeFrameElseTheArrival) {
    const std::string beacon = '\0' + std::string(38, '\x05');
    struct Case {
        std::string timeFrame;
        std::optional<std::int64_t> ms;
        TimeSource source;
    } cases[] = {
        {"", 1234, TimeSource::LiveArrival},
        {TimeFrameOf(kDay), kDay, TimeSource::KissTimeFrame},
        {"\x09" "2023-11-14 22:13:20"s, kDay, TimeSource::KissTimeFrame},
        {"\x09" "no time"s, 1234, TimeSource::LiveArrival},
    };
    for (const auto& c : cases) {
        const ReceivedFrame f = LiveReceivedFrame({beacon, c.timeFrame, 1234});
        // The stored bytes drop the beacon's leading zero byte, so 39 bytes in give 38 stored.
        EXPECT_EQ(f.bytes, beacon.substr(1));
        EXPECT_EQ(f.timeMs, c.ms) << c.timeFrame;
        EXPECT_EQ(f.timeSource, c.source) << c.timeFrame;
    }
}

// A second, read-only handle on the same file sees only what has been committed, so its frame
// counts show when the live archive commits.
TEST(LiveArchive, CommitsWhenTheLastCommitIsOldAndOnEveryTick) {
    TempDir dir;
    std::string error;
    auto archive = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(archive) << error;
    Archive::Options readOnly;
    readOnly.readOnly = true;
    auto reader = Archive::Open(dir / "a.sqlite", error, readOnly);
    ASSERT_TRUE(reader) << error;

    std::int64_t now = kDay;
    // The clock lambda returns `now`, so the test decides when the last commit counts as old.
    LiveArchive live(*archive, "127.0.0.1:8100", [&] { return now; });
    const std::string frames[] = {'\0' + FrameOf(38, 1), '\0' + FrameOf(96, 2),
                                  '\0' + FrameOf(38, 3)};
    auto add = [&](int i) { EXPECT_TRUE(live.Add({frames[i], {}, now})); };
    add(0);
    // `now` has not moved since the live archive was made, so the first frame waits in the batch.
    EXPECT_EQ(AllFrames(*reader).size(), 0u);  // still in the open batch
    // Moving one commit interval ahead makes the next Add commit both pending frames at once.
    now += LiveArchive::kCommitMillis;
    add(1);
    EXPECT_EQ(AllFrames(*reader).size(), 2u);
    add(2);
    // The third frame comes at the same `now` as the commit just made, so it stays pending until
    // Tick.
    EXPECT_EQ(AllFrames(*reader).size(), 2u);
    EXPECT_TRUE(live.Tick());
    const auto stored = AllFrames(*reader);
    ASSERT_EQ(stored.size(), 3u);
    // No time frame was given, so the stored time is the arrival time passed to Add.
    EXPECT_EQ(stored[2].timeMs, now);
    EXPECT_EQ(stored[2].timeSource, TimeSource::LiveArrival);
    // The source recorded for a live frame is the address string the LiveArchive was built with.
    EXPECT_EQ(reader->SourcesOf(stored[2].id)[0].source, "127.0.0.1:8100");

    // The same bytes again are counted as known and not stored twice, giving three new frames and
    // one known.
    add(0);  // the same reception again
    EXPECT_TRUE(live.Finish());
    EXPECT_EQ(live.NewFrames(), 3);
    EXPECT_EQ(live.KnownFrames(), 1);
}

TEST(LiveArchive, AReadOnlyArchiveFailsOnceAndTheSessionGoesOn) {
    TempDir dir;
    std::string error;
    { ASSERT_TRUE(Archive::Open(dir / "a.sqlite", error)) << error; }
    Archive::Options readOnly;
    readOnly.readOnly = true;
    auto archive = Archive::Open(dir / "a.sqlite", error, readOnly);
    ASSERT_TRUE(archive) << error;
    LiveArchive live(*archive, "127.0.0.1:8100");
    const std::string beacon = '\0' + FrameOf(38, 1);
    EXPECT_FALSE(live.Add({beacon, {}, kDay}));
    EXPECT_TRUE(live.Failed());
    EXPECT_NE(live.Error().find("read-only"), std::string::npos) << live.Error();
    // After the first failure, later Adds and Finish keep returning false instead of retrying.
    EXPECT_FALSE(live.Add({beacon, {}, kDay}));
    EXPECT_FALSE(live.Finish());
}

TEST(LiveArchive, TheEndOfASessionLeavesNoLogBehind) {
    // The window keeps the archive open after a session: its log is copied and emptied then.
    TempDir dir;
    std::string error;
    auto archive = Archive::Open(dir / "a.sqlite", error);
    ASSERT_TRUE(archive) << error;
    std::int64_t now = kDay;
    LiveArchive live(*archive, "127.0.0.1:8100", [&] { return now; });
    for (int i = 0; i < 60; ++i) {
        const std::string frame = '\0' + FrameOf(38, i);
        EXPECT_TRUE(live.Add({frame, {}, now}));
        now += 1000;
    }
    EXPECT_TRUE(live.Finish());
    std::error_code ec;
    // With an error code, file_size returns -1 on failure. So this passes only if the log file
    // still exists and is empty while the archive stays open.
    EXPECT_EQ(std::filesystem::file_size(dir / "a.sqlite-wal", ec), 0u);
    EXPECT_EQ(AllFrames(*archive).size(), 60u);
}

}  // namespace
}  // namespace nimbra::test
