// Every reader hands each frame to the onFrame hook with its reception time and that time's
// source; a hook that declines a frame keeps it from the log and the decoders.
#include <gtest/gtest.h>

#include "readers/capture_readers.h"
#include "telemetry/unix_time.h"
#include "test_support.h"

namespace nimbra {
namespace {

// The hook returns false, declining every frame. No beacon may be decoded and the frame log must
// stay empty. For the three timed captures, the frames the hook sees must match those of the first
// timed capture, compared as sorted lists. kiss_plain only checks that no time is given.
TEST(FrameHook, ReadersAgreeOnFramesTimesAndSources) {
    struct Case {
        const char* file;
        CaptureKind kind;
        TimeSource source;
    } cases[] = {
        {"captures/kiss_ts.kss", CaptureKind::Kiss, TimeSource::KissTimeFrame},
        {"captures/pdu_ts.txt", CaptureKind::Text, TimeSource::TextTimeLine},
        {"captures/satnogs.csv", CaptureKind::Satnogs, TimeSource::SatnogsLine},
        {"captures/kiss_plain.kss", CaptureKind::Kiss, TimeSource::None},
    };
    std::vector<std::string> reference;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        DecoderState state;
        std::vector<std::string> frames;
        LoadHooks hooks;
        hooks.onFrame = [&](const ReceivedFrame& f) {
            frames.emplace_back(f.bytes);
            EXPECT_EQ(f.timeSource, c.source);
            // timeMs is present exactly when the time source is not None.
            EXPECT_EQ(f.timeMs.has_value(), c.source != TimeSource::None);
            return false;
        };
        ASSERT_TRUE(LoadCaptureFile(state, c.kind, test::Fixture(c.file), hooks).ok);
        EXPECT_EQ(state.Count(Group::Beacon), 0);  // declined: nothing decoded
        EXPECT_TRUE(state.FrameLog.empty());
        ASSERT_FALSE(frames.empty());
        if (c.source == TimeSource::None) continue;
        if (reference.empty()) reference = frames;
        // Sorting both lists makes the comparison ignore order.
        std::sort(frames.begin(), frames.end());  // SatNOGS reads newest first
        auto sorted = reference;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(frames, sorted);
    }
}

// The same file is loaded once with an accepting hook and once without one. Each record's Position
// is the 1-based index of its frame in the hook's list. The record must carry that frame's bytes
// and received time, a time source only when a time exists, and the fixture path as its source.
TEST(FrameHook, RecordsKeepWhatTheHookIsGivenWithOrWithoutOne) {
    const std::pair<const char*, CaptureKind> cases[] = {
        {"captures/kiss_ts.kss", CaptureKind::Kiss},
        {"captures/pdu_ts.txt", CaptureKind::Text},
        {"captures/satnogs.csv", CaptureKind::Satnogs},
        {"captures/kiss_plain.kss", CaptureKind::Kiss},
    };
    for (const auto& [file, kind] : cases) {
        SCOPED_TRACE(file);
        std::vector<ReceivedFrame> given;
        std::vector<std::string> bytes;
        DecoderState hooked, plain;
        LoadHooks hooks;
        hooks.onFrame = [&](const ReceivedFrame& f) {
            given.push_back(f);
            bytes.emplace_back(f.bytes);
            return true;
        };
        ASSERT_TRUE(LoadCaptureFile(hooked, kind, test::Fixture(file), hooks).ok);
        ASSERT_TRUE(LoadCaptureFile(plain, kind, test::Fixture(file)).ok);
        std::int64_t records = 0;
        for (Group g : {Group::Beacon, Group::Wod})
            for (std::int64_t n = 1; n <= plain.Count(g); ++n, ++records) {
                const TelemetryRecord& r = *plain.ValidRecord(g, n);
                ASSERT_GE(r.Position, 1);
                ASSERT_LE(r.Position, static_cast<std::int64_t>(given.size()));
                const ReceivedFrame& f = given[static_cast<std::size_t>(r.Position - 1)];
                const std::string& frame = bytes[static_cast<std::size_t>(r.Position - 1)];
                EXPECT_EQ(std::string(r.Frame().begin(), r.Frame().end()), frame);
                EXPECT_EQ(r.Received(), f.timeMs);
                EXPECT_EQ(r.TimeFrom, f.timeMs ? f.timeSource : TimeSource::None);
                EXPECT_EQ(plain.SourceNameOf(r), test::Fixture(file));
            }
        EXPECT_GT(records, 0);
    }
}

TEST(FrameHook, ParsesCaptureTimes) {
    EXPECT_EQ(ParseDateTimeMillis("1970-01-01 00:00:01"), 1000);
    // Text after the seconds is ignored. The 2024 leap day is accepted.
    EXPECT_EQ(ParseDateTimeMillis("2024-02-29 23:59:59 extra"), 1709251199000);
    // Rejected inputs: a 29 February outside a leap year, month 13, a T separator, missing
    // seconds, and the empty string.
    for (const char* bad : {"2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-01-01T00:00:00",
                            "2024-01-01 00:00", ""})
        EXPECT_FALSE(ParseDateTimeMillis(bad)) << bad;
}

}  // namespace
}  // namespace nimbra
