// Where each parameter's bytes lie in its frame and how its raw integer becomes the value: the
// one table the decoders read and the byte view explains.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "telemetry/catalogue.h"

namespace nimbra {

// Frame lengths, frame proper (without the KISS command byte).
inline constexpr int kBeaconFrameLength = 38;
inline constexpr int kWodFrameLength = 96;
inline constexpr int kImageFrameLength = 138;

// How a raw integer becomes the value.
enum class Conversion {
    None,      // the raw integer is the value
    Scaled,    // raw * factor as a 16-bit integer, then / divisor
    Offset,    // raw - 100
    Multiply,  // raw * factor
    Divide,    // raw / divisor
};

struct FieldLayout {
    int position;  // FrameBuffer index of the first (most significant) byte; frame byte position-1
    int width;     // bytes, big-endian
    bool isSigned;
    Conversion conversion;
    int factor;      // Scaled, Multiply
    double divisor;  // Scaled, Divide
    int offset;      // Offset: subtracted
};

// Parameter `index` (0..64): its field in a beacon (0..22) or WOD (23..64) frame.
const FieldLayout& LayoutOf(int index);

// The raw integer of `field` in `buffer`, where buffer[position] is the field's first byte
// (FrameBuffer indexing: frame byte k at k + 1).
std::int32_t RawOf(const FieldLayout& field, std::span<const std::uint8_t> buffer);

// The value of a raw integer, exactly as the decoders store it.
double Convert(const FieldLayout& field, std::int32_t raw);

// Parameter `index`'s value in a frame of its group, frame byte 0 first (no command byte).
double ValueInFrame(int index, std::span<const std::uint8_t> frame);

// The WOD frame's own time: 4 bytes big-endian, seconds since 1970, from this FrameBuffer index.
inline constexpr int kWodTimePosition = 5;
inline constexpr int kWodTimeWidth = 4;

// The image frame: the chunk number (2 bytes big-endian) and the JPEG bytes after it.
inline constexpr int kImageChunkPosition = 5;
inline constexpr int kImageChunkWidth = 2;
inline constexpr int kImageDataPosition = 7;
inline constexpr int kImageDataWidth = 128;

}  // namespace nimbra
