// Field readers, AssembleInteger, hex helpers and the epoch-to-date conversion.
#include <gtest/gtest.h>

#include <vector>

#include "telemetry/field_readers.h"
#include "telemetry/hex.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

// Returns an all-zero frame with the given bytes placed from `index` on, so each reader call uses
// the same index the bytes were written at.
FrameBytes FrameWith(int index, std::vector<std::uint8_t> bytes) {
    FrameBytes f{};
    for (size_t k = 0; k < bytes.size(); ++k)
        f[static_cast<size_t>(index) + k] = bytes[k];
    return f;
}

// ReadUInt32BE returns an optional. Values up to 2^31 - 1 come back as numbers, and any value with
// the top bit set comes back empty.
TEST(FieldReaders, BigEndianIntegers) {
    EXPECT_EQ(ReadUInt16BE(FrameWith(5, {0x01, 0x02}), 5), 258);
    EXPECT_EQ(ReadUInt16BE(FrameWith(5, {0xFF, 0xFE}), 5), 65534);
    EXPECT_EQ(ReadInt16BE(FrameWith(5, {0xFF, 0xFE}), 5), -2);
    EXPECT_EQ(ReadInt16BE(FrameWith(9, {0x80, 0x00}), 9), -32768);
    EXPECT_EQ(ReadInt16BE(FrameWith(9, {0x7F, 0xFF}), 9), 32767);
    EXPECT_EQ(ReadUInt32BE(FrameWith(5, {0x7F, 0xFF, 0xFF, 0xFF}), 5), 2147483647);
    // The bytes 0x5BB79195 give 1538757013, the WOD time used by the decoder tests.
    EXPECT_EQ(ReadUInt32BE(FrameWith(5, {0x5B, 0xB7, 0x91, 0x95}), 5), 1538757013);
    // 2^31 and above do not fit: a distinct outcome, not a wrapped number.
    EXPECT_FALSE(ReadUInt32BE(FrameWith(5, {0x80, 0x00, 0x00, 0x00}), 5).has_value());
    EXPECT_FALSE(ReadUInt32BE(FrameWith(5, {0xFF, 0xFF, 0xFF, 0xFF}), 5).has_value());
}

// Checks all 65536 two-byte patterns. AssembleInteger reads little-endian bytes between 1-based
// positions, so {lo, hi} at positions 1..2 must equal hi, lo read big-endian. ASSERT stops at the
// first mismatch instead of reporting thousands of them.
TEST(FieldReaders, AgreeWithAssembleIntegerOnEveryPattern) {
    for (int v = 0; v <= 0xFFFF; ++v) {
        const auto hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
        const std::uint8_t le[2] = {lo, hi};
        FrameBytes f = FrameWith(9, {hi, lo});
        ASSERT_EQ(ReadInt16BE(f, 9), AssembleInteger(le, 1, 2, false)) << v;
        ASSERT_EQ(ReadUInt16BE(f, 9), AssembleInteger(le, 1, 2, true)) << v;
    }
}

// {0xFE, 0xFF} gives 0xFFFE, which is -2 signed or 65534 unsigned, and a single byte is never
// sign-extended. A last position of 0 means up to the end of the array. A first position after the
// last gives -1 and one notifier message. A position outside the array gives 0 and no message.
TEST(FieldReaders, AssembleIntegerRanges) {
    const std::vector<std::uint8_t> le = {0x34, 0x12};
    const std::vector<std::uint8_t> neg = {0xFE, 0xFF};
    std::vector<std::string> messages;
    Notifier notify = [&](const std::string& m) { messages.push_back(m); };

    struct Case {
        const std::vector<std::uint8_t>* bytes;
        int first, last;
        bool isUnsigned;
        double expected;
        bool message;
    } cases[] = {
        {&le, 1, 2, true, 4660, false},  {&le, 1, 2, false, 4660, false},
        {&neg, 1, 2, false, -2, false},  {&neg, 1, 2, true, 65534, false},
        {&neg, 1, 1, false, 254, false},  // one byte is always unsigned
        {&neg, 2, 2, false, 255, false}, {&le, 1, 0, true, 4660, false},  // last 0: to the end
        {&le, 3, 2, true, -1, true},     {&le, -1, 2, true, -1, true},
        {&le, 0, 2, true, 0, false},  // position 0 is outside an array numbered from 1
        {&le, 1, 3, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " last " << c.last);
        messages.clear();
        EXPECT_EQ(AssembleInteger(*c.bytes, c.first, c.last, c.isUnsigned, notify), c.expected);
        EXPECT_EQ(messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages[0], "Start record can not be greater then End record...!");
        }
    }
}

// HexByte always gives two upper-case digits, padding with a leading zero.
TEST(Hex, HexByte) {
    EXPECT_EQ(HexByte(0), "00");
    EXPECT_EQ(HexByte(10), "0A");
    EXPECT_EQ(HexByte(255), "FF");
}

// ParseHex skips a 0x, 0X, &H or &h prefix, then reads hex digits up to the first other character
// ("1G" gives 1, "c0\r" gives 192). It gives 0 when there is no digit or there are more than
// eight. Up to four digits are sign-extended as 16 bits ("8000" gives -32768), and five to eight
// are read as 32 bits ("12345" gives 0x12345).
TEST(Hex, ParseHex) {
    struct Case {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"0x1f", 31},
        {"&H1F", 31},
        {"&h1f", 31},
        {"1F", 31},
        {"0010", 16},
        {"1G", 1},
        {"", 0},
        {"ZZ", 0},
        {"0x", 0},
        {"FFFF", -1},
        {"8000", -32768},
        {"12345", 0x12345},
        {"FFFFFFFF", -1},
        {"123456789", 0},
        {"0X7fffffff", 2147483647},
        {"c0\r", 192},
        {"00a0:", 160},
        {"\x10xfffee", 0},  // found by fuzzing: "\x10x" is no "0x" prefix
        {"\x06hff", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHex(c.text), c.expected);
    }
}

// UnixTimeToDate takes seconds as a double, accepts negative times (-1 is the last second of 1969)
// and leap days, and reaches the last second of year 9999. One second more, or 1e300, gives an
// empty result. FormatUnixMillis takes milliseconds and prints to the whole second.
TEST(UnixTime, Dates) {
    struct Case {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {86399, "1970-01-01 23:59:59"},
        {1538757013, "2018-10-05 16:30:13"},
        {951782400, "2000-02-29 00:00:00"},
        {2147483647, "2038-01-19 03:14:07"},
        {-1, "1969-12-31 23:59:59"},
        {253402300799, "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto date = UnixTimeToDate(c.seconds);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(FormatDateTime(*date), c.expected);
    }
    EXPECT_FALSE(UnixTimeToDate(253402300800.0).has_value());
    EXPECT_FALSE(UnixTimeToDate(1e300).has_value());
    EXPECT_EQ(FormatUnixMillis(1600000010037), "2020-09-13 12:26:50");
}

}  // namespace
}  // namespace nimbra
