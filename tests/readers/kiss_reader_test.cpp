// The KISS reader: cutting at FEND, unescaping, time frames and byte-exact frame log lines.
#include <gtest/gtest.h>

#include <string>

#include "readers/capture_readers.h"
#include "readers/kiss_codec.h"
#include "telemetry/unix_time.h"
#include "test_support.h"

namespace nimbra {
namespace {

const std::string FEND = "\xC0";

std::string Frame(char command, size_t length, char fill = '\x11') {
    return std::string(1, command) + std::string(length, fill);
}

TEST(KissCodec, Unescape) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"DBDC", "C0"},   {"DBDD", "DB"},   {"DBDDDC", "DBDC"},  // a produced byte starts nothing
        {"DB00", "DB00"}, {"01DB", "01DB"}, {"DCDD", "DCDD"},   {"", ""},
    };
    std::string out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        kiss::Unescape(test::FromHex(c.in), out);
        EXPECT_EQ(test::ToHex(out), test::ToHex(test::FromHex(c.out)));
    }
    const std::string data = test::FromHex("00c0db11dcdd");
    kiss::Unescape(kiss::Encode(data).substr(1, kiss::Encode(data).size() - 2), out);
    EXPECT_EQ(out, data);
}

TEST(KissReader, CutsAndSkipsPieces) {
    DecoderState s;
    s.ResetCounters();
    // Bytes before the first FEND form a frame; FEND FEND leaves no line; the tail after the
    // last FEND is an unterminated frame and is dropped.
    std::string file = Frame(0, 38) + FEND + FEND + Frame(0, 37) + FEND + Frame(0, 39) + FEND +
                       Frame(16, 38) + FEND + Frame(0, 38);
    ReadKissBytes(s, file);
    EXPECT_EQ(s.BeaconCount, 2);  // the first piece and the one with command byte 16
    std::string log = s.FrameLog;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_EQ(log.substr(0, 10), "39 | 00 11");
    EXPECT_NE(log.find("\r\n38 | 00 11"), std::string::npos);
    EXPECT_NE(log.find("\r\n40 | 00 11"), std::string::npos);
    EXPECT_NE(log.find("\r\n39 | 10 11"), std::string::npos);

    DecoderState none;
    ReadKissBytes(none, Frame(0, 38));  // no FEND at all: no frame
    EXPECT_EQ(none.FrameLog, "");
}

TEST(KissReader, ByteExactLogLine) {
    DecoderState s;
    std::string frame = std::string(1, '\0') + test::FromHex("c0db01");
    ReadKissBytes(s, kiss::Encode(frame));
    EXPECT_EQ(s.FrameLog, "4 | 00 C0 DB 01 \r\n");
}

TEST(KissReader, OnlyValidTimesTimeTheFramesAfterThem) {
    // Each time frame, then one beacon: the beacon's time text, and whether it has a time.
    struct Case {
        std::string payload;
        const char* time;
    };
    const Case cases[] = {
        {"2019-01-02 03:04:05 UTC extra", "2019-01-02 03:04:05"},
        {test::FromHex("00000174876ea735"), "2020-09-13 12:26:50"},  // binary milliseconds
        {"12:34", ""},
        {"", ""},
        {"12:34:56", ""},          // eight printable bytes stay text, and are no time
        {"\x1b]0;PWNED\x07", ""},  // a terminal's escape sequence
        {"2019-02-30 00:00:00", ""},
        {"2019-01-02\t03:04:05", ""},
        {test::FromHex("7fffffffffffffff"), ""},  // beyond the year 9999
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.payload));
        DecoderState s;
        s.ResetCounters();
        // A good time first: a bad one after it does not leave it in force.
        ReadKissBytes(s, kiss::Encode("\x09"
                                      "2000-01-01 00:00:00") +
                             kiss::Encode(Frame(0, 38)) + kiss::Encode("\x09" + c.payload) +
                             kiss::Encode(Frame(0, 38)));
        ASSERT_EQ(s.BeaconCount, 2);
        const TelemetryRecord& r = *s.BeaconRecords.Find(2);
        EXPECT_EQ(r.Time, c.time);
        EXPECT_EQ(r.ReceivedMs != TelemetryRecord::kNoTime, *c.time != '\0');
        EXPECT_EQ(r.TimeFrom, *c.time ? TimeSource::KissTimeFrame : TimeSource::None);
        EXPECT_EQ(KissTimeMillis("\x09" + c.payload).has_value(), *c.time != '\0');
    }
}

TEST(KissReader, TimeFramesAreNotLoggedAndTheFirstFramesHaveNoTime) {
    DecoderState s;
    s.ResetCounters();
    ReadKissBytes(s, kiss::Encode(Frame(0, 38)) +
                         kiss::Encode("\x09"
                                      "2019-01-02 03:04:05") +
                         kiss::Encode(Frame(0, 38)));
    ASSERT_EQ(s.BeaconCount, 2);
    EXPECT_EQ(s.BeaconRecords.Find(1)->Time, "");  // no time read since start-up
    EXPECT_EQ(std::count(s.FrameLog.begin(), s.FrameLog.end(), '\n'), 2);
}

TEST(KissReader, BinaryMillisecondTimeFrames) {
    DecoderState s;
    s.ResetCounters();
    // 1600000010037 ms, as gr-satellites writes it: 8 bytes big-endian; C0 and DB escaped.
    std::string time = "\x09" + test::FromHex("00000174876ea735");
    std::string tricky = "\x09" + test::FromHex("000001c0db000000");  // escaped bytes in a time
    ReadKissBytes(s, kiss::Encode(time) + kiss::Encode(Frame(0, 96, 0)) + kiss::Encode(tricky) +
                         kiss::Encode(Frame(0, 38)));
    EXPECT_EQ(s.FrameTime, FormatUnixMillis(0x000001c0db000000ULL));
    EXPECT_EQ(s.BeaconRecords.Find(1)->Time, FormatUnixMillis(0x000001c0db000000ULL));
    EXPECT_EQ(FormatUnixMillis(0x00000174876ea735ULL), "2020-09-13 12:26:50");
}

TEST(KissReader, LongFramesAreLoggedWholeAndStoredInPart) {
    DecoderState s;
    s.ResetCounters();
    std::string big = Frame(0, 700, '\x22');
    ReadKissBytes(s, kiss::Encode(big));
    EXPECT_EQ(s.FrameLog.substr(0, 6), "701 | ");
    EXPECT_EQ(s.FrameLog.size(), 6 + 701 * 3 + 2);
    EXPECT_EQ(s.FrameBuffer[512], 0x22);
    EXPECT_EQ(s.BeaconCount, 0);
}

TEST(KissReader, FilesAppendToTheLogAndMissingFilesReport) {
    test::TempDir dir;
    test::WriteFile(dir / "a.kss", kiss::Encode(Frame(0, 38)));
    test::WriteFile(dir / "b.kss", kiss::Encode(Frame(0, 38)) + kiss::Encode(Frame(0, 96)) +
                                       kiss::Encode(Frame(0, 5)));
    DecoderState s;
    s.ResetCounters();
    EXPECT_TRUE(LoadKissFile(s, dir / "a.kss").ok);
    EXPECT_TRUE(LoadCaptureFile(s, CaptureKind::Kiss, dir / "b.kss").ok);
    EXPECT_EQ(std::count(s.FrameLog.begin(), s.FrameLog.end(), '\n'), 4);
    EXPECT_EQ(s.FrameLog.substr(s.FrameLog.size() - 24), "6 | 00 11 11 11 11 11 \r\n");

    LoadResult missing = LoadKissFile(s, dir / "nothing.kss");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_FALSE(LoadKissFile(s, dir.path()).ok);  // a folder
    EXPECT_EQ(s.BeaconCount, 2);
}

TEST(CaptureKinds, ByExtensionAndName) {
    EXPECT_EQ(KindFromExtension("/a/b.KSS"), CaptureKind::Kiss);
    EXPECT_EQ(KindFromExtension("pass.2018.txt"), CaptureKind::Text);
    EXPECT_EQ(KindFromExtension("x.csv"), CaptureKind::Satnogs);
    EXPECT_FALSE(KindFromExtension("data.old/file").has_value());
    EXPECT_FALSE(KindFromExtension("x.bin").has_value());
    EXPECT_EQ(KindFromName("satnogs"), CaptureKind::Satnogs);
    EXPECT_FALSE(KindFromName("hdlc").has_value());
}

}  // namespace
}  // namespace nimbra
