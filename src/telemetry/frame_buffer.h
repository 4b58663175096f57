// The current frame as every reader rebuilds it: frame byte k lies at FrameBuffer[k + 1], and
// index 0 is the place of the KISS command byte.
#pragma once

#include <array>
#include <cstdint>

namespace nimbra {

inline constexpr int kFrameBufferLast = 512;  // highest index; a longer frame keeps what fits
using FrameBytes = std::array<std::uint8_t, kFrameBufferLast + 1>;

}  // namespace nimbra
