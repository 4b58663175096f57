// The SatNOGS CSV reader: reverse line order, line ends, the last line, odd digit counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "readers/capture_readers.h"
#include "test_support.h"

namespace nimbra {
namespace {

// Builds one SatNOGS CSV line: the time, a '|', then 76 hex digits for 38 copies of `fill`, ended
// by CR LF. With fill 'A' (0x41) every byte is 41, so the first two bytes read together give the
// 0x4141 checked below.
std::string Line(const std::string& time, char fill) {
    return time + "|" + test::ToHex(std::string(38, fill)) + "\r\n";
}

// The file is written newest first (03, 02, 01) and read from its last line up, so beacon 1 gets
// the oldest time and beacon 3 the newest. The onCsvLine hook is called once per line, counting
// down 2, 1, 0.
TEST(SatnogsReader, ReverseOrderAndProgress) {
    DecoderState s;
    s.ResetCounters();
    std::vector<std::int64_t> shown;
    LoadHooks hooks;
    hooks.onCsvLine = [&](std::int64_t n) { shown.push_back(n); };
    ReadSatnogsBytes(s,
                     Line("2020-01-01 00:00:03", 'C') + Line("2020-01-01 00:00:02", 'B') +
                         Line("2020-01-01 00:00:01", 'A'),
                     hooks);
    ASSERT_EQ(s.BeaconCount, 3);
    EXPECT_EQ(s.BeaconRecords.Find(1)->Time, "2020-01-01 00:00:01");
    EXPECT_EQ(s.BeaconRecords.Find(3)->Time, "2020-01-01 00:00:03");
    EXPECT_EQ(s.BeaconRecords.Find(1)->Value[0], 0x4141);
    EXPECT_EQ(shown, (std::vector<std::int64_t>{2, 1, 0}));

    // Without the CR LF after the last line, that line, the oldest frame, is still read first.
    DecoderState t;
    t.ResetCounters();
    std::string file = Line("2020-01-01 00:00:03", 'C') + Line("2020-01-01 00:00:02", 'B') +
                       "2020-01-01 00:00:01|" + test::ToHex(std::string(38, 'A'));
    ReadSatnogsBytes(t, file);
    ASSERT_EQ(t.BeaconCount, 3);
    EXPECT_EQ(t.BeaconRecords.Find(1)->Time, "2020-01-01 00:00:01");
    EXPECT_EQ(t.BeaconRecords.Find(1)->Value[0], 0x4141);

    DecoderState lf;
    lf.ResetCounters();
    // Two one-byte lines ended by LF alone. The bottom line "01" is read first, so its log line
    // comes first. FrameTime is left at the time of the line read last, the top one.
    ReadSatnogsBytes(lf, "2020-01-01 00:00:02|00\n2020-01-01 00:00:01|01\n");
    EXPECT_EQ(lf.FrameLog, "1 | 00 00 01 \r\n1 | 00 00 00 \r\n");  // LF alone ends a line too
    EXPECT_EQ(lf.FrameTime, "2020-01-01 00:00:02");
}

// The real export, its line ends changed as editors and truncated copies leave them, gives the
// same frames, records, log and line countdown as the export as it was written.
TEST(SatnogsReader, LineEndsAndTheLastLine) {
    // The truncated cases rely on this CR LF: cutting two bytes drops the whole line end, and
    // cutting one leaves a lone CR.
    const std::string crlf = test::ReadFile(test::Fixture("captures/satnogs.csv"));
    ASSERT_EQ(crlf.substr(crlf.size() - 2), "\r\n");
    // Replaces the 1st, (1+every)th, (1+2·every)th… match. With every 2 the 1st, 3rd, 5th CR LF
    // become LF, which gives the mixed file.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to,
                             int every) {
        int n = 0;
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            if (n++ % every == 0) text.replace(at, from.size(), to);
        return text;
    };
    const std::string lf = replaced(crlf, "\r\n", "\n", 1);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CR LF", crlf},
        {"LF", lf},
        {"mixed", replaced(crlf, "\r\n", "\n", 2)},
        {"CR LF, last line without line end", crlf.substr(0, crlf.size() - 2)},
        {"LF, last line without line end", lf.substr(0, lf.size() - 1)},
        {"last line ended by CR alone", crlf.substr(0, crlf.size() - 1)},
        {"blank last piece", lf + " \t"},
    };
    struct Read {
        DecoderState s;
        std::vector<std::int64_t> countdown;
    };
    test::TempDir dir;
    // Each read gets its own DecoderState on the heap. The hook holds a reference to *r, which
    // stays valid after the unique_ptr is returned because the Read object itself never moves.
    const auto read = [&dir](const std::string& bytes) {
        auto r = std::make_unique<Read>();
        r->s.Images.directory = dir.path();
        r->s.ResetCounters();
        LoadHooks hooks;
        hooks.onCsvLine = [&out = *r](std::int64_t n) { out.countdown.push_back(n); };
        ReadSatnogsBytes(r->s, bytes, hooks);
        return r;
    };
    // The export read as written, with CR LF, is the reference that every altered copy must match;
    // it holds 18 frames.
    const auto expected = read(crlf);
    ASSERT_EQ(expected->s.FrameCount(), 18);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = read(c.bytes);
        EXPECT_EQ(got->s.FrameLog, expected->s.FrameLog);
        EXPECT_EQ(got->countdown, expected->countdown);
        EXPECT_EQ(got->s.ImageFrameCount, expected->s.ImageFrameCount);
        EXPECT_EQ(got->s.OtherFrameCount, expected->s.OtherFrameCount);
        // Records are compared one by one, by number, in both groups, on time and value.
        for (Group g : {Group::Beacon, Group::Wod}) {
            ASSERT_EQ(got->s.Count(g), expected->s.Count(g));
            for (std::int64_t n = 1; n <= got->s.Count(g); ++n) {
                EXPECT_EQ(got->s.Records(g).Find(n)->Time, expected->s.Records(g).Find(n)->Time);
                EXPECT_EQ(got->s.Records(g).Find(n)->Value, expected->s.Records(g).Find(n)->Value);
            }
        }
    }
}

// Each logged line is the length text, " | ", then length+2 groups of three characters, then CR
// LF. For length 38 that is 2 + 3 + 3·40 + 2 = 127 characters.
TEST(SatnogsReader, LogLinesAndDigitCounts) {
    const std::string hex76 = test::ToHex(std::string(38, '\x5A'));
    struct Case {
        std::string hex;
        int length;
        int beacons;
        std::string lastGroup;
    } cases[] = {
        {hex76, 38, 1, "5A "},
        {hex76 + "7", 38, 1, "5A "},             // 77 digits: the last one is ignored
        {hex76.substr(0, 75), 38, 1, "05 "},     // 75: byte 38 from the single digit
        {"", 0, 0, "00 "},                       // only the two fixed groups
        {"zz" + hex76.substr(2), 38, 1, "5A "},  // not hex: stores 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex.size());
        DecoderState s;
        s.ResetCounters();
        s.FrameTime = "old";
        // For the empty case the input is a blank "\r\n" alone. It still logs "0 | 00 00 \r\n",
        // which is 12 characters, and it clears FrameTime from "old" to "".
        ReadSatnogsBytes(s,
                         (c.hex.empty() ? std::string() : "2020-01-01 00:00:01|" + c.hex) + "\r\n");
        // The frame's line; hex that is not hex adds a note after it.
        const std::string line = s.FrameLog.substr(0, s.FrameLog.find("\r\n") + 2);
        // Nine characters follow the length digits: " | " and the two fixed groups "00 00 ".
        EXPECT_EQ(line.substr(0, std::to_string(c.length).size() + 9),
                  std::to_string(c.length) + " | 00 00 ");
        EXPECT_EQ(static_cast<int>(line.size()),
                  static_cast<int>(std::to_string(c.length).size()) + 3 + 3 * (c.length + 2) + 2);
        // The last group is the three characters just before the CR LF, five from the line's end.
        EXPECT_EQ(line.substr(line.size() - 5, 3), c.lastGroup);
        // Only the "zz" case adds a not-hex note after the frame's line, so only there is FrameLog
        // longer than its first line.
        EXPECT_EQ(s.FrameLog.size() > line.size(), c.hex.substr(0, 2) == "zz");
        EXPECT_EQ(s.BeaconCount, c.beacons);
        if (c.hex.empty()) {
            EXPECT_EQ(s.FrameTime, "");
        }
    }
    DecoderState s;
    s.ResetCounters();
    // The lower-case line is the last in the file, so it is read first and becomes beacon 1.
    ReadSatnogsBytes(s, "2020-01-01 00:00:01|" + hex76 + "\r\n2020-01-01 00:00:02|" +
                            std::string(76, 'a') + "\r\n");
    EXPECT_EQ(s.BeaconRecords.Find(1)->Value[0], 0xAAAA);  // lower case reads the same
    EXPECT_NE(s.FrameLog.find(" AA AA "), std::string::npos);
}

}  // namespace
}  // namespace nimbra
