// The field table of the beacon and WOD frames.
#include "telemetry/frame_layout.h"

namespace nimbra {
namespace {

// The helpers fill FieldLayout in its member order: position, width, signedness, conversion,
// factor, divisor, offset. Fields that a conversion does not use stay 0.
constexpr FieldLayout Word(int position) {  // unsigned 16-bit, the value itself
    return {position, 2, false, Conversion::None, 0, 0, 0};
}
constexpr FieldLayout Byte(int position) {
    return {position, 1, false, Conversion::None, 0, 0, 0};
}
constexpr FieldLayout Scaled(int position, int factor, double divisor) {
    return {position, 1, false, Conversion::Scaled, factor, divisor, 0};
}
// The offset field is 100, so raw 95 reads -5 and raw 130 reads 30.
constexpr FieldLayout Offset(int position) {
    return {position, 1, false, Conversion::Offset, 0, 0, 100};
}
constexpr FieldLayout Times(int position, int factor) {
    return {position, 1, false, Conversion::Multiply, factor, 0, 0};
}
// WOD values: signed 16-bit from index 9 on, two bytes each; divisor 0 for the raw integer.
constexpr FieldLayout Wod(int index, double divisor) {
    // The first WOD parameter lands at FrameBuffer 9..10 (frame bytes 8..9), and each next one two
    // bytes further on. The 42nd is at 91..92, the last two bytes of the 96-byte frame.
    return {9 + 2 * (index - kFirstWodParameter), 2, true,
            divisor != 0 ? Conversion::Divide : Conversion::None, 0, divisor, 0};
}

// One divisor per WOD parameter, in order from kFirstWodParameter. A 0 keeps the raw integer
// (Conversion::None), while 10, 100 or 1000 divide it.
constexpr std::array<double, 42> kWodDivisors = {
    1000, 1000, 1000, 0, 0, 0, 0, 0, 0, 0,  0,  1000, 0,  10, 0,  0, 0, 0, 0, 10, 10,
    100,  100,  100,  0, 0, 0, 0, 0, 0, 10, 10, 10,   10, 10, 10, 0, 0, 0, 0, 0,  0};

// The 23 initializers are the beacon parameters in index order. Word(20) and Word(22) each take
// two bytes, hence the gaps in positions. Later entries start value-initialized, and the loop
// overwrites the WOD range.
constexpr std::array<FieldLayout, kParameterCount> BuildTable() {
    std::array<FieldLayout, kParameterCount> t{
        Word(5),           Scaled(7, 16, 1000), Scaled(8, 16, 1000), Scaled(9, 16, 1000),
        Offset(10),        Offset(11),          Offset(12),          Offset(13),
        Byte(14),          Byte(15),            Times(16, 10),       Times(17, 16),
        Scaled(18, 34, 1000), Offset(19),       Word(20),            Word(22),
        Offset(24),        Offset(25),          Byte(26),            Scaled(27, 6, 10),
        Scaled(28, 6, 10), Scaled(29, 6, 10),   Byte(30)};
    for (int n = kFirstWodParameter; n <= kLastWodParameter; ++n)
        t[static_cast<size_t>(n)] = Wod(n, kWodDivisors[static_cast<size_t>(n - kFirstWodParameter)]);
    return t;
}

constexpr std::array<FieldLayout, kParameterCount> kLayout = BuildTable();

}  // namespace

// There is no range check, so index must lie in 0..kParameterCount-1.
const FieldLayout& LayoutOf(int index) {
    return kLayout[static_cast<size_t>(index)];
}

// Big-endian: bytes 0x12, 0x34 give 0x1234. A signed field reads the word as int16, so 0xFFFE
// gives -2; an unsigned one keeps 65534.
std::int32_t RawOf(const FieldLayout& field, std::span<const std::uint8_t> buffer) {
    const std::uint8_t* b = &buffer[static_cast<size_t>(field.position)];
    if (field.width == 1) return b[0];
    const int word = (b[0] << 8) | b[1];
    return field.isSigned ? static_cast<std::int16_t>(static_cast<std::uint16_t>(word)) : word;
}

double ValueInFrame(int index, std::span<const std::uint8_t> frame) {
    const FieldLayout& field = LayoutOf(index);
    // A frame here has no command byte in front, so FrameBuffer position 5 is frame byte 4.
    const std::uint8_t* b = &frame[static_cast<size_t>(field.position - 1)];
    std::int32_t raw = b[0];
    if (field.width != 1) {
        const int word = (b[0] << 8) | b[1];
        raw = field.isSigned ? static_cast<std::int16_t>(static_cast<std::uint16_t>(word)) : word;
    }
    return Convert(field, raw);
}

double Convert(const FieldLayout& field, std::int32_t raw) {
    switch (field.conversion) {
        case Conversion::None:
            return raw;
        case Conversion::Scaled:
            // The product is a 16-bit integer, then divided as a double: 3 * 6 / 10 must give
            // exactly 1.8, which 3 * 0.6 would not.
            return static_cast<double>(static_cast<std::int16_t>(raw * field.factor)) /
                   field.divisor;
        case Conversion::Offset:
            return static_cast<double>(raw - field.offset);
        case Conversion::Multiply:
            return static_cast<double>(raw * field.factor);
        // WOD raw -1234 with divisor 1000 gives -1.234.
        case Conversion::Divide:
            return static_cast<double>(raw) / field.divisor;
    }
    // Reached only for a value outside the five enumerators, which then reads as the raw integer.
    return raw;
}

}  // namespace nimbra
