// Explanations of frame fields, read through the same field table as the decoders.
#include "explain/frame_explain.h"

#include <algorithm>

#include "telemetry/field_readers.h"
#include "telemetry/frame_buffer.h"
#include "telemetry/frame_layout.h"
#include "telemetry/hex.h"
#include "telemetry/number_format.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

// The frame as the readers leave it in the frame buffer: frame byte k at index k + 1.
FrameBytes AsFrameBuffer(std::span<const std::uint8_t> frame) {
    // Value-initialised, so every byte past the frame reads as zero and index 0 stays unused; at
    // most kFrameBufferLast bytes are copied, and the rest of a longer frame is dropped.
    FrameBytes buffer{};
    const std::size_t n = std::min(frame.size(), static_cast<std::size_t>(kFrameBufferLast));
    std::copy_n(frame.begin(), n, buffer.begin() + 1);
    return buffer;
}

// Frame bytes first..first+count-1 as "0B B8", and the same as "0x0BB8". A frame shorter than
// its kind reads as zeros beyond its end, as the buffer copy holds them.
std::string SpacedHex(const FrameBytes& buffer, ByteRange r) {
    std::string out;
    for (int k = r.first; k < r.first + r.count; ++k) {
        if (k > r.first) out += ' ';
        // Frame byte k sits at buffer index k + 1, hence the shift.
        out += HexByte(buffer[static_cast<size_t>(k + 1)]);
    }
    return out;
}
std::string PrefixedHex(const FrameBytes& buffer, ByteRange r) {
    // No spaces between the bytes: 0B and B8 give "0x0BB8".
    std::string out = "0x";
    for (int k = r.first; k < r.first + r.count; ++k)
        out += HexByte(buffer[static_cast<size_t>(k + 1)]);
    return out;
}

std::string WithUnit(std::string number, std::string_view unit) {
    // With an empty unit the number comes back unchanged; an empty number with unit "V" gives "
    // V".
    if (!unit.empty()) {
        number += ' ';
        number += unit;
    }
    return number;
}

// The steps after the raw integer, each ", op operand = result"; the last result carries the
// unit and is the value.
std::string ConversionSteps(const FieldLayout& f, std::int32_t raw, char sep,
                            std::string_view unit) {
    auto n = [sep](double v) { return FormatNumber(v, sep); };
    // The value is computed by Convert; the product and operands printed around it are only shown.
    const double value = Convert(f, raw);
    switch (f.conversion) {
        case Conversion::None:
            return WithUnit("", unit);
        case Conversion::Scaled: {
            const auto product = static_cast<std::int16_t>(raw * f.factor);
            return ", * " + std::to_string(f.factor) + " = " + std::to_string(product) + ", / " +
                   n(f.divisor) + " = " + WithUnit(n(value), unit);
        }
        case Conversion::Offset:
            return ", - " + std::to_string(f.offset) + " = " + WithUnit(n(value), unit);
        case Conversion::Multiply:
            return ", * " + std::to_string(f.factor) + " = " + WithUnit(n(value), unit);
        case Conversion::Divide:
            return ", / " + n(f.divisor) + " = " + WithUnit(n(value), unit);
    }
    // Reached only for a conversion value outside the cases above; the text then has no steps.
    return {};
}

std::string NameOf(int index) {
    // The index is used without a bounds check, so it must name a catalogue entry; a unit adds "
    // (V)" and the like to the caption.
    const Parameter& p = ParameterCatalogue[static_cast<size_t>(index)];
    std::string name(p.caption);
    if (!p.unit.empty()) name += " (" + std::string(p.unit) + ")";
    return name;
}

ByteRange RangeOf(int position, int width) {
    // Layout positions are buffer indices, one past the frame byte, so position 5 with width 2
    // becomes {4, 2}.
    return {position - 1, width};
}

}  // namespace

std::optional<FrameKind> FrameKindOfLength(std::size_t length) {
    // Only the exact frame-proper lengths match; any other length, longer or shorter, has no kind.
    switch (length) {
        case kBeaconFrameLength:
            return FrameKind::Beacon;
        case kWodFrameLength:
            return FrameKind::Wod;
        case kImageFrameLength:
            return FrameKind::Image;
        default:
            return std::nullopt;
    }
}

FieldExplanation ExplainParameter(std::span<const std::uint8_t> frame, int index, char separator) {
    const FieldLayout& f = LayoutOf(index);
    const std::string_view unit = ParameterCatalogue[static_cast<size_t>(index)].unit;
    FieldExplanation e;
    e.parameter = index;
    e.name = NameOf(index);
    e.bytes = RangeOf(f.position, f.width);
    // The buffer copy lets RawOf read the field from the same layout as the frame buffer.
    const FrameBytes buffer = AsFrameBuffer(frame);
    e.byteText = SpacedHex(buffer, e.bytes);
    const std::int32_t raw = RawOf(f, buffer);
    e.raw = raw;
    e.value = Convert(f, raw);
    e.valueText = WithUnit(FormatNumber(*e.value, separator), unit);
    // For Conversion::None the steps are only " " and the unit, so the text ends like "0x0BB8 =
    // 3000 V".
    e.conversion = PrefixedHex(buffer, e.bytes) + " = " + std::to_string(raw) +
                   ConversionSteps(f, raw, separator, unit);
    return e;
}

FieldExplanation ExplainWodTime(std::span<const std::uint8_t> frame) {
    FieldExplanation e;
    e.name = "Satellite time";
    e.bytes = RangeOf(kWodTimePosition, kWodTimeWidth);
    const FrameBytes buffer = AsFrameBuffer(frame);
    e.byteText = SpacedHex(buffer, e.bytes);
    std::uint32_t seconds = 0;
    // Big-endian fold into 32 unsigned bits: bytes 00 00 0B B8 give 3000, and values of 2^31 and
    // up still show as raw seconds.
    for (int k = 0; k < kWodTimeWidth; ++k)
        seconds = (seconds << 8) | buffer[static_cast<size_t>(kWodTimePosition + k)];
    e.raw = seconds;
    e.conversion = PrefixedHex(buffer, e.bytes) + " = " + std::to_string(seconds) +
                   " s since 1970-01-01 00:00:00";
    // As the WOD decoder reads it: 2^31 s or more does not fit and leaves the time empty.
    std::optional<DateTime> date;
    if (auto fitting = ReadUInt32BE(buffer, kWodTimePosition)) date = UnixTimeToDate(*fitting);
    if (date) {
        // value stays empty when the time does not fit.
        e.value = static_cast<double>(seconds);
        e.valueText = FormatDateTime(*date);
        e.conversion += " = " + e.valueText;
    } else {
        e.conversion += ": too large for a time, the record has none";
    }
    return e;
}

FieldExplanation ExplainImageChunk(std::span<const std::uint8_t> frame) {
    FieldExplanation e;
    e.name = "Chunk number";
    e.bytes = RangeOf(kImageChunkPosition, kImageChunkWidth);
    const FrameBytes buffer = AsFrameBuffer(frame);
    e.byteText = SpacedHex(buffer, e.bytes);
    // Two bytes, big-endian, read from the same buffer position as the data field's chunk.
    e.raw = ReadUInt16BE(buffer, kImageChunkPosition);
    e.value = static_cast<double>(e.raw);
    e.valueText = std::to_string(e.raw);
    e.conversion = PrefixedHex(buffer, e.bytes) + " = chunk " + e.valueText;
    return e;
}

FieldExplanation ExplainImageData(std::span<const std::uint8_t> frame) {
    FieldExplanation e;
    e.name = "JPEG data";
    e.bytes = RangeOf(kImageDataPosition, kImageDataWidth);
    const FrameBytes buffer = AsFrameBuffer(frame);
    // Only the first four data bytes are shown, then an ellipsis, not the whole block.
    e.byteText = SpacedHex(buffer, {e.bytes.first, 4}) + " ...";
    const auto chunk = ReadUInt16BE(buffer, kImageChunkPosition);
    e.raw = chunk;
    // Widened to 64 bits before multiplying; with 128-byte chunks, chunk 3 starts at byte 384 of
    // the JPEG file.
    e.conversion = std::to_string(kImageDataWidth) + " bytes of the picture, at " +
                   std::to_string(static_cast<std::int64_t>(chunk) * kImageDataWidth) +
                   " in its JPEG file";
    // value is left empty: the data has no single number.
    e.valueText = std::to_string(kImageDataWidth) + " bytes";
    return e;
}

std::vector<FieldExplanation> ExplainFrame(std::span<const std::uint8_t> frame, char separator) {
    std::vector<FieldExplanation> out;
    // The kind is chosen by length alone; an unmatched length returns the empty vector at once.
    const auto kind = FrameKindOfLength(frame.size());
    if (!kind) return out;
    switch (*kind) {
        case FrameKind::Beacon:
            // Both ends are inclusive, in parameter order.
            for (int n = kFirstBeaconParameter; n <= kLastBeaconParameter; ++n)
                out.push_back(ExplainParameter(frame, n, separator));
            break;
        case FrameKind::Wod:
            // The time comes before the parameters, in frame order.
            out.push_back(ExplainWodTime(frame));
            for (int n = kFirstWodParameter; n <= kLastWodParameter; ++n)
                out.push_back(ExplainParameter(frame, n, separator));
            break;
        case FrameKind::Image:
            out.push_back(ExplainImageChunk(frame));
            out.push_back(ExplainImageData(frame));
            break;
        case FrameKind::Other:
            break;
    }
    return out;
}

std::vector<std::string> HexRows(std::span<const std::uint8_t> frame) {
    std::vector<std::string> rows;
    static const char* const kDigits = "0123456789ABCDEF";
    // One row per started block of 16 bytes; an empty frame gives no rows, and 17 bytes give two.
    for (std::size_t start = 0; start < frame.size(); start += 16) {
        std::string row(4, '0');
        for (int d = 0; d < 4; ++d)
            row[static_cast<size_t>(3 - d)] = kDigits[(start >> (4 * d)) & 0xF];
        // This space plus the one before each byte puts the first digit of byte k at column 6 + 3
        // * (k % 16), as HexColumn expects.
        row += ' ';
        for (std::size_t k = start; k < std::min(frame.size(), start + 16); ++k)
            row += ' ' + HexByte(frame[k]);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace nimbra
