// The stream decoder: any split of the bytes decodes as the whole, live times, bounded frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "capture_generator.h"
#include "live/kiss_stream.h"
#include "readers/capture_readers.h"
#include "readers/kiss_codec.h"
#include "test_support.h"

namespace nimbra {
namespace {

using namespace std::string_literals;

constexpr std::int64_t kArrival = 1797109445000;  // 2026-12-12 21:04:05 UTC

// Everything a load leaves behind, as text: counters, tables, log, chunk store, pictures.
std::string Snapshot(const DecoderState& s) {
    std::ostringstream out;
    out << CountOf(s.BeaconCount) << ' ' << CountOf(s.WodCount) << ' ' << s.ImageFrameCount
        << ' ' << s.FrameTime << '\n';
    for (Group g : {Group::Beacon, Group::Wod})
        for (std::int64_t n = 1; n <= s.Count(g); ++n) {
            const TelemetryRecord* r = s.Records(g).Find(n);
            out << r->Time;
            for (double v : r->Value)
                out << ' ' << v;
            out << '\n';
        }
    out << s.FrameLog;
    const ImageStore& im = s.Images;
    out << im.ChunkNumber << ' ' << im.HighestChunk << ' ' << im.ImageFileNumber << '\n';
    for (int c = 0; c <= ImageStore::kLastChunk; ++c)
        out << test::ToHex(im.Chunk(c));
    for (const auto& path : im.FilesWritten)
        out << std::filesystem::path(path).filename().string() << ' '
            << test::ToHex(test::ReadFile(path)) << '\n';
    return out.str();
}

// Feeds `bytes` in pieces whose sizes `nextSize` picks, then ends the stream.
template <class NextSize>
std::string FeedInPieces(std::string_view bytes, KissStreamOptions options, NextSize nextSize) {
    test::TempDir dir;
    DecoderState s(64);
    s.Images.directory = dir.path();
    s.ResetCounters();
    KissStream stream(options);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(nextSize(), bytes.size() - at);
        stream.Feed(s, bytes.substr(at, n), kArrival);
        at += n;
    }
    stream.Close(s);
    return Snapshot(s);
}

std::string Hostile() {
    std::string b = "garbage before the first FEND\xC0\xC0";
    b += kiss::Encode(std::string(1, '\0') + std::string(38, '\xDB'));  // escapes everywhere
    b += "\xC0\x00\xDB\xDC\xDB\xDD\xDB\x41\xDB\xC0"s;                 // odd escapes
    b += std::string(150000, 'x') + "\xC0";                              // far too long
    b += kiss::Encode(std::string(1, '\0') + std::string(38, '\x05'));
    b += "\x09" "2026-12-12 21:04:06\xC0";                              // a text time frame
    b += kiss::Encode(std::string(1, '\0') + std::string(96, '\x07'));
    b += "\x00unfinished"s;
    return b;
}

struct Input {
    const char* name;
    std::string bytes;
};

std::vector<Input> Inputs() {
    return {
        {"kiss_ts", test::ReadFile(test::Fixture("captures/kiss_ts.kss"))},
        {"kiss_plain", test::ReadFile(test::Fixture("captures/kiss_plain.kss"))},
        {"generated", gen::GenerateCapture(CaptureKind::Kiss, 1500, 7).bytes},
        {"hostile", Hostile()},
    };
}

TEST(KissStream, AnySplitDecodesAsTheWhole) {
    std::mt19937 random(12345);
    for (const Input& in : Inputs())
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::string(in.name) + (live ? " live" : " file"));
            KissStreamOptions o;
            if (live) o = {true, kLiveMaxFrameBytes};
            const std::string whole = FeedInPieces(in.bytes, o, [&] { return in.bytes.size(); });
            EXPECT_EQ(FeedInPieces(in.bytes, o, [] { return std::size_t{1}; }), whole);
            for (int round = 0; round < 3; ++round) {
                std::uniform_int_distribution<std::size_t> size(1, 1 + (3000u >> (round * 4)));
                EXPECT_EQ(FeedInPieces(in.bytes, o, [&] { return size(random); }), whole);
            }
        }
}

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

std::string Beacon(char fill) {
    return kiss::Encode(std::string(1, '\0') + std::string(38, fill));
}
std::string TimeFrame(std::uint64_t millis) {
    std::string t(1, '\x09');
    for (int i = 7; i >= 0; --i)
        t.push_back(static_cast<char>(millis >> (8 * i)));
    return kiss::Encode(t);
}

TEST(KissStream, LiveFramesTakeTheTimeFrameBeforeThemElseTheirArrival) {
    DecoderState s;
    s.ResetCounters();
    KissStream stream({true, kLiveMaxFrameBytes});
    std::vector<std::string> timeFrames;
    stream.onFrame = [&](const KissFrame& f) { timeFrames.push_back(test::ToHex(f.timeFrame)); };
    const std::uint64_t t1 = 1797109000000, t2 = 1797109100000, t3 = 1797109200000;
    stream.Feed(s, TimeFrame(t1) + Beacon(1) + Beacon(2) + TimeFrame(t2) + TimeFrame(t3), kArrival);
    stream.Feed(s, Beacon(3), kArrival + 1000);
    stream.Feed(s, Beacon(4), kArrival + 2000);
    ASSERT_EQ(s.Count(Group::Beacon), 4);
    const char* expected[] = {"2026-12-12 20:56:40", "2026-12-12 21:04:05",
                              "2026-12-12 21:00:00", "2026-12-12 21:04:07"};
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(s.Records(Group::Beacon).Find(n)->Time, expected[n - 1]) << n;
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

TEST(KissStream, BoundsFramesAndDropsTheUnfinishedOne) {
    DecoderState s;
    s.ResetCounters();
    KissStream stream({true, kLiveMaxFrameBytes});
    for (int i = 0; i < 300; ++i)  // 300,000 bytes without a FEND
        stream.Feed(s, std::string(1000, 'x'), kArrival);
    EXPECT_EQ(stream.Pending(), 0u);
    EXPECT_EQ(s.FrameLog, kFrameTooLongLine);
    stream.Feed(s, "xx\xC0" + Beacon(1).substr(1) + "\x00partial"s, kArrival);
    EXPECT_EQ(s.Count(Group::Beacon), 1);
    EXPECT_EQ(stream.Pending(), 8u);
    stream.Close(s);
    EXPECT_EQ(stream.Pending(), 0u);
    EXPECT_NE(s.FrameLog.find("\r\n... the stream ended inside a frame: 8 bytes dropped\r\n"),
              std::string::npos);
    stream.Feed(s, Beacon(2), kArrival);  // a new connection starts afresh
    EXPECT_EQ(s.Count(Group::Beacon), 2);
}

}  // namespace
}  // namespace nimbra
