// Hex text that is not hex: the SatNOGS and gr-satellites readers still read it as they always have,
// but count its lines per file, say where the first are, note them in the frame log and mark
// their frames (as each is handed on) so that the archive leaves them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/capture_readers.h"
#include "readers/streamed_load.h"
#include "test_support.h"

namespace nimbra {
namespace {

const std::string kBeaconHex = test::ToHex(std::string(38, '\x4E'));

// A gr-satellites dump of one frame whose hex lines are `lines` ("0000: 4e 4e …").
std::string Dump(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string out = "pdu length =         38 bytes" + end + "pdu vector contents = " + end;
    for (const auto& line : lines)
        out += line + end;
    return out + "************************************" + end;
}

struct Read {
    NotHexLines notHex;
    std::vector<bool> marked;  // per frame handed on: read from hex that is not hex
    std::string log;
    std::int64_t beacons = 0;
};

Read ReadCapture(CaptureKind kind, const std::string& bytes) {
    test::TempDir dir;
    const std::string path = dir / (kind == CaptureKind::Text ? "pass.txt" : "pass.csv");
    test::WriteFile(path, bytes);
    DecoderState s;
    s.ResetCounters();
    Read read;
    LoadHooks hooks;
    hooks.onFrame = [&](const ReceivedFrame&) {
        read.marked.push_back(s.FrameNotHex);
        return true;
    };
    const LoadResult result = StreamCaptureFile(s, kind, path, hooks);
    EXPECT_TRUE(result.ok);
    read.notHex = result.notHex;
    read.log = s.FrameLog;
    read.beacons = s.Count(Group::Beacon);
    return read;
}

TEST(NotHex, SatnogsLines) {
    const std::string time = "2024-03-21 10:15:00|";
    struct Case {
        const char* name;
        std::string line;
        std::int64_t column;  // of the first bad character; 0: no hex; -1: the line is hex
        char character;
    };
    const Case cases[] = {
        {"good", time + kBeaconHex, -1, 0},
        {"lower case is hex", time + test::ToHex(std::string(38, '\xAB')), -1, 0},
        {"0G read as 00", time + kBeaconHex.substr(0, 72) + "0G0G", 94, 'G'},
        {"ZZZZ", time + "ZZZZ", 21, 'Z'},
        {"a long line of X", time + std::string(100000, 'X'), 21, 'X'},
        {"hello world", "hello world", 0, 0},
        {"a control byte",
         time + "4E\x1B"
                "4E",
         23, '\x1B'},
        {"a blank line is no claim", "   ", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = time + kBeaconHex + "\r\n" + c.line + "\r\n";
        const Read read = ReadCapture(CaptureKind::Satnogs, file);
        ASSERT_EQ(read.marked.size(), 2u);  // read from the last line: this one first
        EXPECT_EQ(read.marked[0], c.column >= 0);
        EXPECT_FALSE(read.marked[1]);
        EXPECT_EQ(read.notHex.count, c.column >= 0 ? 1 : 0);
        if (c.column < 0) continue;
        ASSERT_EQ(read.notHex.first.size(), 1u);
        EXPECT_EQ(read.notHex.first[0].line, 2);
        EXPECT_EQ(read.notHex.first[0].column, c.column);
        EXPECT_EQ(read.notHex.first[0].character, c.character);
    }

    // The reading stays as it always was: "0G" is 00, and the line is a beacon all the same.
    const Read zeroG =
        ReadCapture(CaptureKind::Satnogs, time + kBeaconHex.substr(0, 72) + "0G0G\r\n");
    EXPECT_EQ(zeroG.beacons, 1);
    EXPECT_NE(zeroG.log.find("4E 00 00 \r\n"), std::string::npos);
    EXPECT_NE(
        zeroG.log.find("pass.csv: 1 line of hex that is not hex (line 1, column 94: \"G\")\r\n"),
        std::string::npos)
        << zeroG.log;
}

TEST(NotHex, GrSatellitesTokens) {
    const std::string good0 = "0000: 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e ";
    const std::string good1 = "0010: 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e 4e ";
    const std::string good2 = "0020: 4e 4e 4e 4e 4e 4e ";
    struct Case {
        const char* name;
        std::string line2;  // in place of the third hex line
        std::string end;
        std::int64_t column;
        char character;
    };
    const Case cases[] = {
        {"as written", good2, "\n", -1, 0},
        {"CR LF line ends", good2, "\r\n", -1, 0},
        {"no trailing blank", "0020: 4e 4e 4e 4e 4e 4e", "\n", -1, 0},
        {"a token zz", "0020: 4e 4e zz 4e 4e 4e ", "\n", 13, 'z'},
        {"a token 1G", "0020: 4e 1G 4e 4e 4e 4e ", "\n", 11, 'G'},
        {"three digits", "0020: 4e 4e 4e 123 4e 4e ", "\n", 18, '3'},
        {"an offset that is not hex", "00x0: 4e 4e 4e 4e 4e 4e ", "\n", 3, 'x'},
        {"a tab", "0020: 4e\t4e 4e 4e 4e 4e ", "\n", 9, '\t'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            Dump({good0, good1, good2}, c.end) + Dump({good0, good1, c.line2}, c.end);
        const Read read = ReadCapture(CaptureKind::Text, file);
        ASSERT_EQ(read.marked.size(), 2u);
        EXPECT_FALSE(read.marked[0]);
        EXPECT_EQ(read.marked[1], c.column >= 0);
        EXPECT_EQ(read.notHex.count, c.column >= 0 ? 1 : 0);
        EXPECT_EQ(read.beacons, 2);  // decoded as always all the same
        if (c.column < 0) continue;
        ASSERT_EQ(read.notHex.first.size(), 1u);
        EXPECT_EQ(read.notHex.first[0].line, 11);
        EXPECT_EQ(read.notHex.first[0].column, c.column);
        EXPECT_EQ(read.notHex.first[0].character, c.character);
    }
}

TEST(NotHex, ManyLinesAreCountedAndTheFirstFewKept) {
    std::string file;
    for (int i = 0; i < 25; ++i)
        file += "2024-03-21 10:15:00|" + kBeaconHex.substr(0, 74) + (i % 2 ? "GG" : "4E") + "\r\n";
    const Read read = ReadCapture(CaptureKind::Satnogs, file);
    EXPECT_EQ(read.notHex.count, 12);
    ASSERT_EQ(read.notHex.first.size(), NotHexLines::kKept);
    EXPECT_EQ(read.notHex.first.front().line, 2);  // in file order, though read from the end
    EXPECT_EQ(read.notHex.first.back().line, 20);
    EXPECT_NE(read.log.find("pass.csv: 12 lines of hex that is not hex (line 2, column 95: \"G\"; "
                            "line 4, column 95: \"G\";"),
              std::string::npos);
    EXPECT_NE(read.log.find("line 20, column 95: \"G\"; \u2026)\r\n"), std::string::npos);
}

TEST(NotHex, TextsNeverCarryControlBytes) {
    EXPECT_EQ(CharacterText('G'), "\"G\"");
    EXPECT_EQ(CharacterText('\x1B'), "0x1B");
    EXPECT_EQ(CharacterText('\xC3'), "0xC3");
    EXPECT_EQ(NotHexLineText({9, 0, 0}), "line 9: no hex");
    EXPECT_EQ(NotHexLineText({3, 37, '\x07'}), "line 3, column 37: 0x07");
}

}  // namespace
}  // namespace nimbra
