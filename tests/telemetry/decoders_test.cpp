// Dispatch by length, the beacon and WOD decoders, and the record tables beneath them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "telemetry/decoder_state.h"
#include "test_support.h"

namespace nimbra {
namespace {

using test::LoadFrame;

// Two frames of the beacon length 38 become records 1 and 2. LoadFrame overwrites the buffer in
// place, so each dispatch decodes whatever bytes were last loaded.
TEST(BeaconDecoder, AllZeroAndAllOnes) {
    DecoderState s;
    s.FrameTime = "2020-09-13 12:26:40";
    LoadFrame(s, std::string(38, '\0'));
    DispatchFrame(s, 38);
    LoadFrame(s, std::string(38, '\xFF'));
    DispatchFrame(s, 38);
    ASSERT_EQ(s.BeaconCount, 2);

    // Find takes a record number that starts at 1. With all bytes zero, the temperature slots read
    // -100 while every other slot reads 0, so those slots carry an offset of -100.
    const auto& zero = s.BeaconRecords.Find(1)->Value;
    for (int i = 0; i <= 22; ++i) {
        SCOPED_TRACE(i);
        bool temperature = (i >= 4 && i <= 7) || i == 13 || i == 16 || i == 17;
        EXPECT_EQ(zero[i], temperature ? -100 : 0);
    }

    const auto& ones = s.BeaconRecords.Find(2)->Value;
    // Each pair is a parameter index and its exact value for an all-0xFF frame. The temperature
    // entries (4, 7, 13, 16, 17) are 255 - 100 = 155, which matches the -100 offset seen in the
    // zero frame.
    const std::pair<int, double> expected[] = {
        {0, 65535}, {14, 65535}, {15, 65535}, {1, 4.08},  {2, 4.08}, {3, 4.08}, {4, 155},
        {7, 155},   {13, 155},   {16, 155},   {17, 155},  {8, 255},  {9, 255},  {18, 255},
        {22, 255},  {10, 2550},  {11, 4080},  {12, 8.67}, {19, 153}, {20, 153}, {21, 153},
    };
    for (auto [i, v] : expected) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ones[i], v);  // exact: the product is divided, never a rounded factor used
    }
    EXPECT_EQ(s.BeaconRecords.Find(2)->Time, "2020-09-13 12:26:40");
    // A beacon record has a slot for every parameter. The decoder writes only 0 to 22, so the
    // slots from 23 to the end stay 0.
    for (int i = 23; i < kParameterCount; ++i)
        EXPECT_EQ(ones[i], 0);  // the WOD slots stay 0
}

// The decoder copies the reception time when it dispatches a frame, not when the frame is loaded.
// The same buffer is dispatched twice, first with FrameTime unset and then with it set, and the
// two records keep different times.
TEST(BeaconDecoder, ExactDivisionAndTimes) {
    DecoderState s;
    std::string frame(38, '\0');
    // frame[k] lands at FrameBuffer(k + 1), as LoadFrame places it; the comment names that buffer
    // position.
    frame[26] = 3;  // FrameBuffer(27)
    frame[6] = 9;   // FrameBuffer(7)
    LoadFrame(s, frame);
    DispatchFrame(s, 38);  // before any time was read: empty time
    s.FrameTime = "2021-01-01 00:00:01";
    DispatchFrame(s, 38);
    const auto& v = s.BeaconRecords.Find(1)->Value;
    // Comparing with both 18.0 / 10 and the literal 1.8 requires the stored double to be the true
    // quotient, not a product with a rounded factor.
    EXPECT_EQ(v[19], 18.0 / 10);
    EXPECT_EQ(v[19], 1.8);
    EXPECT_EQ(v[1], 144.0 / 1000);
    // Record 1 keeps its empty time even after FrameTime changes, so the time was copied when the
    // record was made.
    EXPECT_EQ(s.BeaconRecords.Find(1)->Time, "");
    EXPECT_EQ(s.BeaconRecords.Find(2)->Time, "2021-01-01 00:00:01");
}

// Only the lengths 38, 96 and 138 decode. Lengths one byte either side of each, 0, and 512 must
// leave all three counters unchanged.
TEST(Dispatch, OnlyKnownLengthsDecode) {
    test::TempDir pictures;
    DecoderState s;
    s.Images.directory = pictures.path();
    EXPECT_EQ(CountText(s.BeaconCount), "");  // counters read as empty until the first load
    // ResetCounters sets the counters to 0, so after one beacon CountText shows "1" instead of the
    // empty text it shows before a load.
    s.ResetCounters();
    for (int length : {0, 37, 39, 95, 97, 137, 139, 512})
        DispatchFrame(s, length);
    EXPECT_EQ(s.BeaconCount, 0);
    EXPECT_EQ(s.WodCount, 0);
    EXPECT_EQ(s.ImageFrameCount, 0);
    DispatchFrame(s, 38);
    DispatchFrame(s, 96);
    DispatchFrame(s, 138);
    EXPECT_EQ(s.BeaconCount, 1);
    EXPECT_EQ(s.WodCount, 1);
    EXPECT_EQ(s.ImageFrameCount, 1);
    EXPECT_EQ(CountText(s.BeaconCount), "1");
}

// The WOD decoder takes its time from the 4-byte seconds field at FrameBuffer(5..8) and ignores
// FrameTime. Value n is the signed big-endian pair at frame byte 8 + 2 × (n - 23): value 25 sits
// at byte 12, and value 64 sits at byte 90, the last pair of the 96 bytes.
TEST(WodDecoder, TimeAndSignedValues) {
    DecoderState s;
    std::string frame(96, '\0');
    frame.replace(4, 4, test::FromHex("5bb79195"));  // 1538757013 s at FrameBuffer(5..8)
    frame.replace(8, 2, test::FromHex("0bb8"));      // value 23: 3000 / 1000
    frame.replace(10, 2, test::FromHex("fc18"));     // value 24: -1000 / 1000
    frame.replace(12, 2, test::FromHex("ffff"));     // value 25: -0.001
    frame.replace(36, 2, test::FromHex("8000"));     // value 37: counters are signed too
    frame.replace(38, 2, test::FromHex("7fff"));     // value 38
    frame.replace(50, 2, test::FromHex("ffff"));     // value 44: -0.01
    frame.replace(34, 2, test::FromHex("ffff"));     // value 36: -0.1
    // 0x0102 = 258. It is read with no divisor, which checks that the last value is taken from the
    // last pair.
    frame.replace(90, 2, test::FromHex("0102"));     // value 64, the last one
    LoadFrame(s, frame);
    s.FrameTime = "reception time is not used";
    DispatchFrame(s, 96);

    const TelemetryRecord& r = *s.WodRecords.Find(1);
    // 1538757013 seconds formats as a UTC date and time with no time zone applied.
    EXPECT_EQ(r.Time, "2018-10-05 16:30:13");
    EXPECT_EQ(r.Time.substr(11, 8), "16:30:13");
    EXPECT_EQ(r.Value[23], 3);
    EXPECT_EQ(r.Value[24], -1);
    EXPECT_EQ(r.Value[25], -0.001);
    EXPECT_EQ(r.Value[37], -32768);
    EXPECT_EQ(r.Value[38], 32767);
    EXPECT_EQ(r.Value[44], -0.01);
    EXPECT_EQ(r.Value[36], -0.1);
    EXPECT_EQ(r.Value[64], 258);
    // The beacon slots of a WOD record stay 0.
    for (int i = 0; i <= 22; ++i)
        EXPECT_EQ(r.Value[i], 0);
}

// A zero seconds field is a valid time, the epoch. Setting the top bit instead makes the seconds
// too large to read, and the record keeps its values but gets an empty time.
TEST(WodDecoder, ZeroFrameAndTopBitTime) {
    DecoderState s;
    LoadFrame(s, std::string(96, '\0'));
    DispatchFrame(s, 96);
    EXPECT_EQ(s.WodRecords.Find(1)->Time, "1970-01-01 00:00:00");

    // A time of 2^31 s or more cannot be read: the values are still stored, the time is empty.
    std::string frame(96, '\x01');
    frame[4] = '\x80';
    // Only byte 4, the first byte of the time field, is 0x80; the other three are 0. That gives
    // exactly 2^31 seconds, the smallest value that cannot be read.
    frame[5] = frame[6] = frame[7] = 0;
    LoadFrame(s, frame);
    s.WodCount = 0;  // a new load overwrites record 1, which held a time
    DispatchFrame(s, 96);
    const TelemetryRecord& r = *s.WodRecords.Find(1);
    EXPECT_EQ(r.Time, "");
    // With the non-time bytes all 0x01, each field is 0x0101 = 257, so it stays non-zero after any
    // divisor.
    for (int n = 23; n <= 64; ++n)
        EXPECT_NE(r.Value[n], 0) << n;
}

// 50005 dispatches of the same beacon must grow the table past the size it reserved at the start.
// 0x0202 = 514 checks that the last record was decoded in full.
TEST(RecordTables, GrowPastReservedSizeAndKeepOlderSlots) {
    DecoderState s;
    s.ResetCounters();
    LoadFrame(s, std::string(38, '\x02'));
    for (int i = 0; i < 50005; ++i)
        DispatchFrame(s, 38);
    EXPECT_EQ(s.BeaconCount, 50005);
    ASSERT_NE(s.BeaconRecords.Find(50005), nullptr);
    EXPECT_EQ(s.BeaconRecords.Find(50005)->Value[0], 514);

    // A smaller load overwrites from record 1 on; older slots stay but are not valid records.
    s.ResetCounters();
    LoadFrame(s, std::string(38, '\x01'));
    DispatchFrame(s, 38);
    // After ResetCounters, ValidRecord accepts only record numbers up to the group's current
    // count: beacon 1 (0x0101 = 257) is valid, but beacon 2, still present through Find, is not.
    // WOD 1 is not valid because no WOD frame has been decoded since the reset.
    EXPECT_EQ(s.ValidRecord(Group::Beacon, 1)->Value[0], 257);
    EXPECT_EQ(s.ValidRecord(Group::Beacon, 2), nullptr);
    EXPECT_EQ(s.BeaconRecords.Find(2)->Value[0], 514);
    EXPECT_EQ(s.ValidRecord(Group::Wod, 1), nullptr);
}

// Each record remembers its position in the load, counting frames that did not decode, its
// reception time and time source, the name of its source, and its raw bytes. In the streamed case,
// KeepOnly(2) keeps only slot 2, and ValidRecord returns nullptr for every other record number.
TEST(RecordTables, RecordsKeepTheirFrameReceptionSourceAndPlace) {
    struct Case {
        bool streamed;  // only slot 2 kept, as nimbra-cli --tlm 2 keeps it
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streamed);
        DecoderState s;
        s.ResetCounters();
        if (c.streamed) {
            s.BeaconRecords.KeepOnly(2);
            s.WodRecords.KeepOnly(2);
        }
        std::string beacon(38, '\0'), wod(96, '\0');
        // Every byte of the WOD frame is made distinct, so comparing everything after byte 0 shows
        // the whole frame was kept.
        for (std::size_t k = 0; k < wod.size(); ++k)
            wod[k] = static_cast<char>(k * 7 + 1);
        // Frames 1-5 of the load: beacon, a frame of no known length, WOD, beacon, WOD.
        s.BeginSource("/captures/a.kss");
        s.SetReception(1000, TimeSource::KissTimeFrame);
        beacon[0] = 1;
        LoadFrame(s, beacon);
        DispatchFrame(s, 38);
        // A frame of length 5 decodes nothing but still uses up position 2, so the WOD frame that
        // follows is at position 3.
        DispatchFrame(s, 5);
        s.SetReception(std::nullopt, TimeSource::TextTimeLine);  // no time: no source either
        LoadFrame(s, wod);
        DispatchFrame(s, 96);
        s.BeginSource("localhost:8001");
        s.SetReception(2000, TimeSource::LiveArrival);
        beacon[0] = 2;
        LoadFrame(s, beacon);
        DispatchFrame(s, 38);
        // Only byte 0 changes between the two WOD loads, so firstByte tells the two kept frames
        // apart.
        wod[0] = 9;
        LoadFrame(s, wod);
        DispatchFrame(s, 96);

        struct Expected {
            Group group;
            std::int64_t number, position;
            std::optional<std::int64_t> received;
            TimeSource source;
            const char* name;
            std::uint8_t firstByte;
        } expected[] = {
            {Group::Beacon, 1, 1, 1000, TimeSource::KissTimeFrame, "/captures/a.kss", 1},
            {Group::Wod, 1, 3, std::nullopt, TimeSource::None, "/captures/a.kss", 1},
            {Group::Beacon, 2, 4, 2000, TimeSource::LiveArrival, "localhost:8001", 2},
            {Group::Wod, 2, 5, 2000, TimeSource::LiveArrival, "localhost:8001", 9},
        };
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.position);
            const TelemetryRecord* r = s.ValidRecord(e.group, e.number);
            // In the streamed case, only record number 2 of each group survives.
            if (c.streamed && e.number != 2) {
                EXPECT_EQ(r, nullptr);
                continue;
            }
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->Position, e.position);
            EXPECT_EQ(r->Received(), e.received);
            EXPECT_EQ(r->TimeFrom, e.source);
            // SourceNameOf finds a record's source name through the sources that BeginSource
            // registered.
            EXPECT_EQ(s.SourceNameOf(*r), e.name);
            const std::string& frame = e.group == Group::Beacon ? beacon : wod;
            ASSERT_EQ(r->Frame().size(), frame.size());
            std::string kept(r->Frame().begin(), r->Frame().end());
            EXPECT_EQ(static_cast<std::uint8_t>(kept[0]), e.firstByte);
            EXPECT_EQ(kept.substr(1), frame.substr(1));
        }
        EXPECT_EQ(s.SourceNames.size(), 3u);  // the unnamed source first
    }
}

}  // namespace
}  // namespace nimbra
