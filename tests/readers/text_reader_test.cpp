// The gr-satellites text reader: both PDU print dialects, time lines, CR LF files and the
// carry-over rules of length and buffer.
#include <gtest/gtest.h>

#include <string>

#include "readers/capture_readers.h"
#include "telemetry/hex.h"
#include "test_support.h"

namespace nimbra {
namespace {

// Prints `frame` as GNU Radio 3.8's PDU printer does.
std::string Pdu38(const std::string& frame, const std::string& lengthText = "") {
    std::string out = "* MESSAGE DEBUG PRINT PDU VERBOSE *\n()\npdu_length = " +
                      (lengthText.empty() ? std::to_string(frame.size()) : lengthText) +
                      "\ncontents = \n";
    for (size_t off = 0; off < frame.size(); off += 16) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%04zx: ", off);
        out += offset;
        for (size_t k = off; k < std::min(frame.size(), off + 16); ++k) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(frame[k]));
            out += byte;
        }
        out += "\n";
    }
    return out + "***********************************\n";
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Beacon() {
    std::string f(38, '\0');
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<char>(i * 7 + 1);
    return f;
}

TEST(TextReader, BeaconWithLfAndCrLf) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        DecoderState s;
        s.ResetCounters();
        std::string dump = "2020-09-13 12:26:40\n" + Pdu38(Beacon());
        ReadTextBytes(s, crlf ? CrLf(dump) : dump);
        ASSERT_EQ(s.BeaconCount, 1);
        EXPECT_EQ(s.BeaconRecords.Find(1)->Time, "2020-09-13 12:26:40");
        DecoderState expected;
        test::LoadFrame(expected, Beacon());
        DispatchFrame(expected, 38);
        EXPECT_EQ(s.BeaconRecords.Find(1)->Value, expected.BeaconRecords.Find(1)->Value);
        // 39 groups: the 00 of index 0, then the 38 frame bytes.
        std::string line = "38 | 00 ";
        for (char c : Beacon())
            line += HexByte(static_cast<std::uint8_t>(c)) + " ";
        EXPECT_EQ(s.FrameLog, line + "\r\n");
    }
}

TEST(TextReader, CurrentPrintDialect) {
    DecoderState s;
    s.ResetCounters();
    std::string wod(96, '\x01');
    std::string dump = Pdu38(wod);
    dump.replace(dump.find("pdu_length = 96"), 15, "pdu length =         96 bytes");
    dump = "message_debug :info: forwarding\n***** VERBOSE PDU DEBUG PRINT ******\n" + dump;
    ReadTextBytes(s, dump);
    EXPECT_EQ(s.WodCount, 1);
    EXPECT_EQ(s.FrameLog.substr(0, 5), "96 | ");
}

TEST(TextReader, LengthLineReading) {
    struct Case {
        const char* line;
        int expected;
    } cases[] = {
        {"pdu_length = 38", 38},   {"pdu_length = 38\r", 38}, {"pdu length =         38 bytes", 38},
        {"pdu_length =  1 2", 12},  // blanks are skipped inside the number
        {"pdu_length = 38.5", 38},  // a half goes to the even neighbour
        {"pdu_length = 39.5", 40}, {"pdu_length = abc", 0},   {"pdu_length", 0},
        {"pdu_length = -5", -5},   {"xx pdu_length = 7", 0},  // found anywhere, but the number is
                                                              // read from character 14
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DecoderState s;
        s.FrameLength = 99;
        ReadTextBytes(s, c.line);
        EXPECT_EQ(s.FrameLength, c.expected);
    }
    DecoderState s;
    s.FrameLength = 99;
    ReadTextBytes(s, "pdu_length = 40000\n");
    EXPECT_EQ(s.FrameLength, 99);  // does not fit: the previous length stays
}

TEST(TextReader, CarryOverAndIgnoredLines) {
    DecoderState s;
    s.ResetCounters();
    // A 96-byte PDU, then an end line with no hex lines logs what the buffer still holds; a hex
    // line at offset 0100 is ignored; more than 33 asterisks end a frame too.
    std::string dump = Pdu38(std::string(96, '\x05')) + "0100: ff ff\n" +
                       "**************************************************\n";
    ReadTextBytes(s, dump);
    EXPECT_EQ(s.WodCount, 2);
    EXPECT_EQ(s.FrameBuffer[97], 0);  // the trailing blank's empty token stored 0 after the PDU
    EXPECT_EQ(s.FrameLog.substr(0, 5), "96 | ");
    EXPECT_EQ(s.FrameLog.find("FF"), std::string::npos);
}

TEST(TextReader, HostileLengthsStayInsideTheBuffer) {
    DecoderState s;
    s.ResetCounters();
    ReadTextBytes(s, "pdu_length = 30000\n0000: 01 02\n" + std::string(33, '*') + "\n" +
                         "pdu_length = -3\n" + std::string(33, '*') + "\n" +
                         "00fffff0: 01 02 03\n00000000000: 01\n");
    EXPECT_EQ(s.FrameLog.substr(0, 8), "30000 | ");
    const auto first = s.FrameLog.substr(0, s.FrameLog.find('\n') + 1);
    EXPECT_EQ(first.size(), 8 + 513 * 3 + 2);  // logged up to the buffer's end
    EXPECT_EQ(s.FrameLog.substr(first.size()), "-3 | \r\n");
}

TEST(TextReader, OffsetsNearTheBufferEndStoreWhatFits) {
    DecoderState s;
    s.FrameBuffer[504] = 0x77;
    ReadTextBytes(s,
                  "0001f8: 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11\n");  // 504 + 1..16
    EXPECT_EQ(s.FrameBuffer[504], 0x77);
    EXPECT_EQ(s.FrameBuffer[505], 0x01);
    EXPECT_EQ(s.FrameBuffer[512], 0x08);  // the rest lies beyond the buffer and is dropped
}

TEST(TextReader, EmptyFileAndTimeLines) {
    DecoderState s;
    s.ResetCounters();
    ReadTextBytes(s, "");
    EXPECT_EQ(s.FrameLog, "");
    ReadTextBytes(s, "2021-02-03 04:05:06.123456 UTC\n" + Pdu38(Beacon()) + Pdu38(Beacon()));
    ASSERT_EQ(s.BeaconCount, 2);
    EXPECT_EQ(s.BeaconRecords.Find(2)->Time, "2021-02-03 04:05:06");
}

// What a read leaves behind that tells two reads apart: counts, times, values and the log.
std::string Outcome(const DecoderState& s) {
    std::string out =
        std::to_string(CountOf(s.BeaconCount)) + " " + std::to_string(CountOf(s.WodCount)) + "\n";
    for (std::int64_t n = 1; n <= s.BeaconCount; ++n) {
        const TelemetryRecord& r = *s.BeaconRecords.Find(n);
        out +=
            std::string(std::string_view(r.Time)) + " " + std::to_string(r.Received().value_or(-1));
        for (int p = r.Value.First(); p < r.Value.First() + r.Value.Count(); ++p)
            out += " " + std::to_string(r.Value[static_cast<std::size_t>(p)]);
        out += "\n";
    }
    return out + s.FrameLog;
}

TEST(TextReader, ChunksSplitAnywhereReadAsTheWhole) {
    std::string frame = Beacon();
    const std::string dump = CrLf("2020-09-13 12:26:40\n" + Pdu38(frame)) + "junk line\n" +
                             "2020-09-13 12:27:10.5 UTC\n" + Pdu38(frame, "38") +
                             Pdu38(frame.substr(0, 20)) + "0000: 01 02";  // no LF at the end
    DecoderState whole;
    whole.ResetCounters();
    ReadTextBytes(whole, dump);
    ASSERT_EQ(whole.BeaconCount, 2);
    for (std::size_t cut = 0; cut <= dump.size(); ++cut) {
        DecoderState s;
        s.ResetCounters();
        TextCaptureReader reader(s, {}, dump.size());
        reader.Feed(std::string_view(dump).substr(0, cut));
        for (std::size_t at = cut; at < dump.size(); at += 7)  // the rest in small pieces
            reader.Feed(std::string_view(dump).substr(at, 7));
        reader.Finish();
        ASSERT_EQ(Outcome(s), Outcome(whole)) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace nimbra
