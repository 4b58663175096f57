// The stream decoder: any split of the bytes decodes as the whole, live times, bounded frames.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "capture_generator.h"
#include "live_test_support.h"
#include "live/kiss_stream.h"
#include "readers/capture_readers.h"
#include "readers/kiss_codec.h"
#include "test_support.h"

namespace nimbra {
namespace {

using test::Input;
using test::Inputs;
using test::kArrival;
using test::Snapshot;

// Feeds `bytes` in pieces whose sizes `nextSize` picks, then ends the stream.
template <class NextSize>
std::string FeedInPieces(std::string_view bytes, KissStreamOptions options, NextSize nextSize) {
    // Each call decodes into a fresh state with its own image directory. Snapshot turns the whole
    // result into text, so runs with different splits can be compared as plain strings.
    test::TempDir dir;
    DecoderState s(64);
    s.Images.directory = dir.path();
    s.ResetCounters();
    KissStream stream(options);
    // The piece is cut to what remains, so nextSize may ask for more bytes than are left.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(nextSize(), bytes.size() - at);
        stream.Feed(s, bytes.substr(at, n), kArrival);
        at += n;
    }
    // Close reports a frame still unfinished at the end, and every split must report it alike.
    stream.Close(s);
    return Snapshot(s);
}

// Each input is fed whole, one byte at a time, and in random piece sizes over three rounds, in
// both file and live mode. The upper size bound shrinks each round: 3001, then 188, then 12. The
// fixed seed makes the sizes repeatable from run to run.
TEST(KissStream, AnySplitDecodesAsTheWhole) {
    std::mt19937 random(12345);
    for (const Input& in : Inputs())
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::string(in.name) + (live ? " live" : " file"));
            KissStreamOptions o;
            // Live mode takes arrival times and bounds each frame to kLiveMaxFrameBytes.
            if (live) o = {true, kLiveMaxFrameBytes};
            const std::string whole = FeedInPieces(in.bytes, o, [&] { return in.bytes.size(); });
            EXPECT_EQ(FeedInPieces(in.bytes, o, [] { return std::size_t{1}; }), whole);
            for (int round = 0; round < 3; ++round) {
                std::uniform_int_distribution<std::size_t> size(1, 1 + (3000u >> (round * 4)));
                EXPECT_EQ(FeedInPieces(in.bytes, o, [&] { return size(random); }), whole);
            }
        }
}

// The file reader must report progress up to the last byte and reach the same state as the stream
// fed in five-byte pieces.
TEST(KissStream, TheFileReaderDecodesAsTheStream) {
    for (const Input& in : Inputs()) {
        SCOPED_TRACE(in.name);
        test::TempDir dir;
        DecoderState s(64);
        s.Images.directory = dir.path();
        s.ResetCounters();
        std::size_t lastDone = 0;
        LoadHooks hooks;
        hooks.onProgress = [&](std::size_t done, std::size_t) { lastDone = done; };
        ReadKissBytes(s, in.bytes, hooks);
        EXPECT_EQ(lastDone, in.bytes.size());
        std::string stream = FeedInPieces(in.bytes, {}, [] { return std::size_t{5}; });
        // The file reader never ends the stream, so it leaves no note for an unfinished frame.
        if (auto at = stream.find("... the stream ended inside a frame"); at != std::string::npos)
            stream.erase(at, stream.find('\n', at) + 1 - at);
        EXPECT_EQ(Snapshot(s), stream);
    }
}

using test::Beacon;
using test::TimeFrame;

// Beacon 1 takes t1 from the time frame just before it. Beacon 2 has none and takes its chunk's
// arrival time. Of two time frames in a row, only the later one, t3, applies to beacon 3, even
// though its chunk arrived a second later. Beacon 4 again has none and takes its own arrival time.
TEST(KissStream, LiveFramesTakeTheTimeFrameBeforeThemElseTheirArrival) {
    DecoderState s;
    s.ResetCounters();
    KissStream stream({true, kLiveMaxFrameBytes});
    std::vector<std::string> timeFrames;
    // onFrame receives the time frame that gave each frame its time, or an empty one when the
    // frame took its arrival. So in live mode each time frame serves a single frame.
    stream.onFrame = [&](const KissFrame& f) { timeFrames.push_back(test::ToHex(f.timeFrame)); };
    const std::uint64_t t1 = 1797109000000, t2 = 1797109100000, t3 = 1797109200000;
    stream.Feed(s, TimeFrame(t1) + Beacon(1) + Beacon(2) + TimeFrame(t2) + TimeFrame(t3), kArrival);
    stream.Feed(s, Beacon(3), kArrival + 1000);
    stream.Feed(s, Beacon(4), kArrival + 2000);
    ASSERT_EQ(s.Count(Group::Beacon), 4);
    const char* expected[] = {"2026-12-12 20:56:40", "2026-12-12 21:04:05",
                              "2026-12-12 21:00:00", "2026-12-12 21:04:07"};
    const std::pair<std::int64_t, TimeSource> received[] = {
        {static_cast<std::int64_t>(t1), TimeSource::KissTimeFrame},
        {kArrival, TimeSource::LiveArrival},
        {static_cast<std::int64_t>(t3), TimeSource::KissTimeFrame},
        {kArrival + 2000, TimeSource::LiveArrival}};
    for (int n = 1; n <= 4; ++n) {
        const TelemetryRecord& r = *s.Records(Group::Beacon).Find(n);
        EXPECT_EQ(r.Time, expected[n - 1]) << n;
        EXPECT_EQ(r.Received(), received[n - 1].first) << n;
        EXPECT_EQ(r.TimeFrom, received[n - 1].second) << n;
    }
    EXPECT_EQ(timeFrames[0], "09000001a26c0b2740");
    EXPECT_EQ(timeFrames[1], "");
    EXPECT_EQ(timeFrames[2], "09000001a26c0e3480");
    EXPECT_EQ(timeFrames[3], "");

    // Without arrival times the last time frame stays in force, as in a capture file.
    DecoderState f;
    f.ResetCounters();
    KissStream file;
    file.Feed(f, TimeFrame(t1) + Beacon(1) + Beacon(2), kArrival);
    EXPECT_EQ(f.Records(Group::Beacon).Find(2)->Time, "2026-12-12 20:56:40");
}

TEST(KissStream, ALiveFrameAfterATimeFrameWithoutATimeTakesItsArrival) {
    // As a frame without a time frame: its arrival time shows, and the bad time frame reaches
    // no display, recording or archive.
    DecoderState s;
    s.ResetCounters();
    KissStream stream({true, kLiveMaxFrameBytes});
    std::vector<std::string> timeFrames;
    stream.onFrame = [&](const KissFrame& f) { timeFrames.push_back(test::ToHex(f.timeFrame)); };
    stream.Feed(s, kiss::Encode("\x09\x1b]0;PWNED\x07") + Beacon(1), kArrival);
    ASSERT_EQ(s.Count(Group::Beacon), 1);
    const TelemetryRecord& r = *s.Records(Group::Beacon).Find(1);
    EXPECT_EQ(r.Time, "2026-12-12 21:04:05");
    EXPECT_EQ(r.Received(), kArrival);
    EXPECT_EQ(r.TimeFrom, TimeSource::LiveArrival);
    // onFrame still runs for the beacon, but it is handed an empty time frame rather than the bad
    // bytes.
    EXPECT_EQ(timeFrames, std::vector<std::string>{""});
}

// beforeDecode sees each data frame with the time frame in force and returns whether to decode it.
// With this filter, frames 1 and 3 are decoded and frame 2 is set aside. The frame set aside
// reaches neither the records, the frame log nor onFrame.
TEST(KissStream, AFilterBeforeDecodingSkipsFrames) {
    DecoderState s;
    s.ResetCounters();
    KissStream stream;
    int seen = 0, decoded = 0;
    stream.beforeDecode = [&](const KissFrame& f) {
        EXPECT_EQ(test::ToHex(f.timeFrame), "09000001a26c0b2740");
        return ++seen % 2 == 1;  // every second frame is set aside
    };
    stream.onFrame = [&](const KissFrame&) { ++decoded; };
    stream.Feed(s, TimeFrame(1797109000000) + Beacon(1) + TimeFrame(1797109000000) + Beacon(2) +
                       TimeFrame(1797109000000) + Beacon(3));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(decoded, 2);
    EXPECT_EQ(s.Count(Group::Beacon), 2);
    EXPECT_EQ(std::count(s.FrameLog.begin(), s.FrameLog.end(), '\n'), 2);

    // A frame set aside leaves its time frame in force for the next frame decoded.
    DecoderState f;
    f.ResetCounters();
    KissStream file;
    // This filter refuses only the first frame. Beacon 2 is therefore decoded as record 1 and
    // still carries the time frame sent before beacon 1.
    file.beforeDecode = [first = true](const KissFrame&) mutable {
        return !std::exchange(first, false);
    };
    file.Feed(f, TimeFrame(1797109000000) + Beacon(1) + Beacon(2));
    ASSERT_EQ(f.Count(Group::Beacon), 1);
    EXPECT_EQ(f.Records(Group::Beacon).Find(1)->Time, "2026-12-12 20:56:40");
}

// 300 chunks of 1000 bytes with no FEND pass the 100000-byte live bound. The excess is dropped as
// it comes, nothing stays pending, and a single log line covers the whole run.
TEST(KissStream, BoundsFramesAndDropsTheUnfinishedOne) {
    DecoderState s;
    s.ResetCounters();
    KissStream stream({true, kLiveMaxFrameBytes});
    for (int i = 0; i < 300; ++i)  // 300,000 bytes without a FEND
        stream.Feed(s, std::string(1000, 'x'), kArrival);
    EXPECT_EQ(stream.Pending(), 0u);
    EXPECT_EQ(s.FrameLog,
              "... a frame grew past 100000 bytes without FEND: dropped up to the next FEND\r\n");
    // "xx" is the tail of the dropped frame and ends at the FEND, after which the beacon decodes.
    // The trailing eight bytes, a zero and "partial", stay pending as an unfinished frame.
    stream.Feed(s, "xx\xC0" + Beacon(1).substr(1) + std::string("\x00partial", 8), kArrival);
    EXPECT_EQ(s.Count(Group::Beacon), 1);
    EXPECT_EQ(stream.Pending(), 8u);
    // Close drops the pending bytes and logs how many there were.
    stream.Close(s);
    EXPECT_EQ(stream.Pending(), 0u);
    EXPECT_NE(s.FrameLog.find("\r\n... the stream ended inside a frame: 8 bytes dropped\r\n"),
              std::string::npos);
    // After Close, the stream takes a new connection's bytes from scratch.
    stream.Feed(s, Beacon(2), kArrival);  // a new connection starts afresh
    EXPECT_EQ(s.Count(Group::Beacon), 2);
}

// Both paths must name the limit set in the options. One is an over-long frame followed by its
// FEND in the same chunk; the other is an over-long run still waiting for one. Each path writes
// the line once.
TEST(KissStream, TheTooLongLineNamesTheLimitInForce) {
    for (const std::size_t limit : {std::size_t{500}, std::size_t{2000}}) {
        SCOPED_TRACE(limit);
        DecoderState s;
        s.ResetCounters();
        KissStream stream({true, limit});
        stream.Feed(s, std::string(limit + 1, 'x') + "\xC0", kArrival);  // in one chunk
        stream.Feed(s, std::string(limit + 1, 'x'), kArrival);           // while waiting
        const std::string line = "... a frame grew past " + std::to_string(limit) +
                                 " bytes without FEND: dropped up to the next FEND\r\n";
        EXPECT_EQ(s.FrameLog, line + line);
    }
}

}  // namespace
}  // namespace nimbra
