// The frame log kept as frames gives back every line byte for byte, and ends with the note of
// a full log at its limit.
#include <gtest/gtest.h>

#include "readers/capture_readers.h"
#include "readers/frame_log.h"
#include "readers/frame_log_lines.h"
#include "test_support.h"

namespace nimbra {
namespace {

TEST(FrameLogLines, EveryLineComesBackAsItWasLogged) {
    const std::string lines[] = {
        "4 | 00 C0 DB 01 ",  // the usual form
        "-3 | ",             // a negative length, no bytes
        "30000 | 00 FF ",    // a length unlike the bytes
        "7 | 0a ",           // not the readers' digits: kept as text
        "007 | 00 ",         // nor their number form
        "12 | 00 11 2",      // a cut group
        "2 | 0A 0B!",        // a group not ended by a space
        "2 | 0G 0B ",        // not a hex digit
        "",                  // an empty line
    };
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    FrameLogLines kept;
    std::string pending = text;
    kept.Log(pending);
    EXPECT_EQ(pending, "");
    ASSERT_EQ(kept.Count(), std::size(lines));
    for (std::size_t i = 0; i < kept.Count(); ++i) {
        EXPECT_EQ(kept.Line(i), lines[i]);
        EXPECT_EQ(kept.LineSize(i), lines[i].size());
    }
    EXPECT_EQ(kept.Text(), text);
}

TEST(FrameLogLines, AWindowLoadKeepsTheLogTheReadersWrite) {
    for (const char* name : {"kiss_ts.kss", "satnogs.csv", "pdu_ts.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = test::Fixture(std::string("captures/") + name);
        DecoderState plain;
        ASSERT_TRUE(LoadCaptureFile(plain, *KindFromExtension(path), path).ok);

        DecoderState streamed;
        FrameLogLines kept;
        streamed.Sink = &kept;
        ASSERT_TRUE(LoadCaptureFile(streamed, *KindFromExtension(path), path).ok);
        kept.Log(streamed.FrameLog);
        EXPECT_EQ(kept.Text(), plain.FrameLog);
    }
}

TEST(FrameLogLines, AtItsLimitTheLogEndsWithTheNote) {
    FrameLogLines kept(40);
    std::string pending;
    for (int i = 0; i < 10; ++i)
        pending += "4 | 00 C0 DB 01 \r\n";
    kept.Log(pending);
    EXPECT_TRUE(kept.Full());
    ASSERT_GE(kept.Count(), 2u);
    EXPECT_EQ(kept.Line(kept.Count() - 1) + "\r\n", kFrameLogFullLine);
    std::string more = "5 | 00 \r\n";
    kept.Log(more);
    EXPECT_EQ(kept.Line(kept.Count() - 1) + "\r\n", kFrameLogFullLine);
}

}  // namespace
}  // namespace nimbra
