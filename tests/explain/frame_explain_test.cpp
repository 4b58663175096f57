// The byte explanations: their texts and ranges, and that every explained value is the
// decoder's value bit for bit, over the captures and over frames of every byte pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "explain/frame_explain.h"
#include "explain/kept_frames.h"
#include "readers/capture_readers.h"
#include "telemetry/decoder_state.h"
#include "telemetry/frame_layout.h"
#include "test_support.h"

namespace nimbra {
namespace {

// Returns a zero-filled frame of the given length with each (zero-based index, value) pair written
// in. Every index must be below length.
std::vector<std::uint8_t> Bytes(int length, std::initializer_list<std::pair<int, int>> set) {
    std::vector<std::uint8_t> frame(static_cast<size_t>(length));
    for (auto [k, b] : set)
        frame[static_cast<size_t>(k)] = static_cast<std::uint8_t>(b);
    return frame;
}

// Compares bit patterns rather than using ==, so -0.0 and 0.0 count as different, and a NaN
// matches a NaN with the same bits.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every beacon and WOD record of the load against the explanation of its kept frame.
void ExpectExplainedEqualsDecoded(const DecoderState& s, const KeptFrames& kept) {
    // Record numbers run from 1 to the group's count, and each number must have a kept frame of
    // the matching kind. Every parameter in the group's index range must explain to exactly the
    // stored value.
    for (Group g : {Group::Beacon, Group::Wod}) {
        const FrameKind kind = g == Group::Beacon ? FrameKind::Beacon : FrameKind::Wod;
        for (std::int64_t n = 1; n <= s.Count(g); ++n) {
            const auto frame = kept.Find(kind, n);
            // An ASSERT in a void helper returns from the helper only, so a missing frame ends
            // this comparison but not the test.
            ASSERT_FALSE(frame.empty()) << n;
            const TelemetryRecord& r = *s.ValidRecord(g, n);
            const int first = g == Group::Beacon ? kFirstBeaconParameter : kFirstWodParameter;
            const int last = g == Group::Beacon ? kLastBeaconParameter : kLastWodParameter;
            for (int i = first; i <= last; ++i) {
                const FieldExplanation e = ExplainParameter(frame, i);
                ASSERT_TRUE(e.value);
                EXPECT_TRUE(SameBits(*e.value, r.Value[static_cast<size_t>(i)]))
                    << "record " << n << " parameter " << i << ": " << e.conversion;
            }
            if (g == Group::Wod) {
                // A WOD's time is compared as text: the explanation's valueText against the
                // record's Time string.
                EXPECT_EQ(ExplainWodTime(frame).valueText, r.Time) << n;
            }
        }
    }
}

// Each capture is loaded with a KeptFrames attached, so the frames behind the decoded records can
// be looked up by kind and number afterwards.
TEST(FrameExplain, EveryCaptureFrameExplainsToTheDecodedValue) {
    for (const char* name : {"kiss_ts.kss", "pdu_ts.txt", "satnogs.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = test::Fixture(std::string("captures/") + name);
        // Chunk 0 writes a picture, so the image store is pointed at a temporary folder.
        test::TempDir pictures;  // chunk 0 writes a picture
        DecoderState s(64);
        s.Images.directory = pictures.path();
        KeptFrames kept;
        s.Frames = &kept;
        s.ResetCounters();
        ASSERT_TRUE(LoadCaptureFile(s, *KindFromExtension(path), path).ok);
        // These counts must be nonzero so the comparison below is not passed trivially by an empty
        // load.
        ASSERT_GT(s.Count(Group::Beacon), 0);
        ASSERT_GT(s.Count(Group::Wod), 0);
        ASSERT_GT(s.ImageFrameCount, 0);
        ExpectExplainedEqualsDecoded(s, kept);
        // Image frames: the chunk number the store filed.
        const auto image = kept.Find(FrameKind::Image, s.ImageFrameCount);
        EXPECT_EQ(ExplainImageChunk(image).raw, s.Images.ChunkNumber);
    }
}

// Seed 7 makes the 2000 random frames the same on every run. Odd n gives a WOD-length frame and
// even n a beacon-length one.
TEST(FrameExplain, RandomFramesExplainToTheDecodedValue) {
    std::mt19937 random(7);
    DecoderState s(64);
    KeptFrames kept;
    s.Frames = &kept;
    s.ResetCounters();
    for (int n = 0; n < 2000; ++n) {
        const int length = n % 2 ? kWodFrameLength : kBeaconFrameLength;
        // FrameBuffer is filled from index 1 through length before DispatchFrame reads it.
        for (int k = 1; k <= length; ++k)
            s.FrameBuffer[static_cast<size_t>(k)] = static_cast<std::uint8_t>(random() & 0xFF);
        DispatchFrame(s, length);
    }
    ExpectExplainedEqualsDecoded(s, kept);
}

// Worked example from the second row: byte 6 = 75, times 16 = 1200, divided by 1000 = 1.2 V. In
// the WOD row for index 36, 0xFFFE is read as signed (-2) before dividing by 10.
TEST(FrameExplain, Texts) {
    struct Case {
        int length, index;
        std::vector<std::pair<int, int>> bytes;  // frame byte, value
        ByteRange range;
        std::string byteText, conversion, valueText;
    };
    const Case cases[] = {
        {38, 0, {{4, 0x01}, {5, 0x02}}, {4, 2}, "01 02", "0x0102 = 258", "258"},
        {38, 1, {{6, 75}}, {6, 1}, "4B", "0x4B = 75, * 16 = 1200, / 1000 = 1.2 V", "1.2 V"},
        {38, 5, {{10, 0x7D}}, {10, 1}, "7D", "0x7D = 125, - 100 = 25 \u00B0C", "25 \u00B0C"},
        {38, 10, {{15, 12}}, {15, 1}, "0C", "0x0C = 12, * 10 = 120 mA", "120 mA"},
        {38, 19, {{26, 3}}, {26, 1}, "03", "0x03 = 3, * 6 = 18, / 10 = 1.8 \u00B5T", "1.8 \u00B5T"},
        {96, 34, {{30, 0x0B}, {31, 0xB8}}, {30, 2}, "0B B8", "0x0BB8 = 3000, / 1000 = 3 V", "3 V"},
        {96, 36, {{34, 0xFF}, {35, 0xFE}}, {34, 2}, "FF FE", "0xFFFE = -2, / 10 = -0.2 \u00B0C",
         "-0.2 \u00B0C"},
        {96, 64, {{90, 0x80}, {91, 0x00}}, {90, 2}, "80 00", "0x8000 = -32768 mA", "-32768 mA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<std::uint8_t> frame(static_cast<size_t>(c.length));
        for (auto [k, b] : c.bytes)
            frame[static_cast<size_t>(k)] = static_cast<std::uint8_t>(b);
        const FieldExplanation e = ExplainParameter(frame, c.index);
        EXPECT_EQ(e.bytes, c.range);
        EXPECT_EQ(e.byteText, c.byteText);
        EXPECT_EQ(e.conversion, c.conversion);
        EXPECT_EQ(e.valueText, c.valueText);
    }
    // The third argument sets the decimal separator. 3000 / 1000 prints as "3" with no separator,
    // while 3001 / 1000 prints as "3,001".
    EXPECT_EQ(ExplainParameter(Bytes(96, {{30, 0x0B}, {31, 0xB8}}), 34, ',').valueText, "3 V");
    EXPECT_EQ(ExplainParameter(Bytes(96, {{30, 0x0B}, {31, 0xB9}}), 34, ',').valueText, "3,001 V");
}

TEST(FrameExplain, WodTimeAndImageFields) {
    // Bytes 4 to 7 are read big-endian: 0x5F5E1000 = 1600000000 seconds after the epoch.
    const FieldExplanation time = ExplainWodTime(Bytes(96, {{4, 0x5F}, {5, 0x5E}, {6, 0x10}}));
    EXPECT_EQ(time.bytes, (ByteRange{4, 4}));
    EXPECT_EQ(time.conversion,
              "0x5F5E1000 = 1600000000 s since 1970-01-01 00:00:00 = 2020-09-13 12:26:40");
    EXPECT_EQ(time.valueText, "2020-09-13 12:26:40");
    // 0x80000000 = 2147483648 is one past the largest signed 32-bit value. The explanation then
    // has no value and an empty text but still explains why.
    const FieldExplanation late = ExplainWodTime(Bytes(96, {{4, 0x80}}));
    EXPECT_FALSE(late.value);
    EXPECT_EQ(late.valueText, "");
    EXPECT_EQ(late.conversion,
              "0x80000000 = 2147483648 s since 1970-01-01 00:00:00: too large for a time, the "
              "record has none");

    // In a 138-byte image frame, bytes 4-5 hold the chunk number and bytes 6 onward the 128 data
    // bytes. Chunk 3 places its data at 3 * 128 = 384 in the file.
    const auto image = Bytes(138, {{4, 0x00}, {5, 0x03}, {6, 0xFF}, {7, 0xD8}});
    const FieldExplanation chunk = ExplainImageChunk(image);
    EXPECT_EQ(chunk.bytes, (ByteRange{4, 2}));
    EXPECT_EQ(chunk.conversion, "0x0003 = chunk 3");
    const FieldExplanation data = ExplainImageData(image);
    EXPECT_EQ(data.bytes, (ByteRange{6, 128}));
    EXPECT_EQ(data.conversion, "128 bytes of the picture, at 384 in its JPEG file");

    // The number of explanations depends only on the frame length: 23 for a 38-byte frame, 43 for
    // 96, 2 for 138 (chunk and data), and none for an unknown length such as 37.
    EXPECT_EQ(ExplainFrame(Bytes(38, {})).size(), 23u);
    EXPECT_EQ(ExplainFrame(Bytes(96, {})).size(), 43u);
    EXPECT_EQ(ExplainFrame(Bytes(138, {})).size(), 2u);
    EXPECT_TRUE(ExplainFrame(Bytes(37, {})).empty());
}

// Each row starts with a four-digit hex offset and holds up to 16 bytes. So 38 bytes give rows at
// 0x00, 0x10 and 0x20, the last with six bytes. HexRow and HexColumn find byte 0x23 at its place
// in row 2.
TEST(FrameExplain, HexRowsSixteenBytesWithOffsets) {
    std::vector<std::uint8_t> frame(38);
    for (size_t k = 0; k < frame.size(); ++k)
        frame[k] = static_cast<std::uint8_t>(k);
    const auto rows = HexRows(frame);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(rows[2], "0020  20 21 22 23 24 25");
    EXPECT_EQ(rows[HexRow(0x23)].substr(static_cast<size_t>(HexColumn(0x23)), 2), "23");
}

// A default KeptFrames keeps every number, while KeptFrames(2) keeps only frames numbered 2. Find
// returns an empty result for any kind or number not kept.
TEST(KeptFrames, AllOrOnlyOneNumber) {
    const auto a = Bytes(38, {{0, 1}}), b = Bytes(38, {{0, 2}});
    KeptFrames all, only(2);
    for (KeptFrames* k : {&all, &only}) {
        k->Frame(FrameKind::Beacon, 1, a);
        k->Frame(FrameKind::Beacon, 2, b);
    }
    EXPECT_EQ(all.Find(FrameKind::Beacon, 1)[0], 1);
    EXPECT_EQ(all.Find(FrameKind::Beacon, 2)[0], 2);
    EXPECT_TRUE(all.Find(FrameKind::Beacon, 3).empty());
    EXPECT_TRUE(all.Find(FrameKind::Wod, 1).empty());
    EXPECT_TRUE(only.Find(FrameKind::Beacon, 1).empty());
    EXPECT_EQ(only.Find(FrameKind::Beacon, 2).size(), 38u);
    EXPECT_EQ(only.Find(FrameKind::Beacon, 2)[0], 2);
    all.Frame(FrameKind::Beacon, 1, b);  // a new load overwrites
    EXPECT_EQ(all.Find(FrameKind::Beacon, 1)[0], 2);
}

}  // namespace
}  // namespace nimbra
