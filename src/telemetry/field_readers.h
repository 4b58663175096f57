// Big-endian integer fields of the frame buffer, and the little-endian assembler beneath them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "telemetry/frame_buffer.h"

namespace nimbra {

// Receives the one message the field helpers can show (a bad byte range). The window shows it
// in a message box; without a notifier it is dropped.
using Notifier = std::function<void(const std::string&)>;

inline constexpr const char* kBadRangeMessage =
    "Start record can not be greater then End record...!";

// Assembles bytes[first..last] (positions numbered from 1, position `first` least significant)
// into one integer. `last` < 1 means "up to the end". With isUnsigned false the most
// significant byte carries the sign (only when the range has two or more bytes). A bad range
// notifies and gives -1; a position outside the array gives 0 silently.
double AssembleInteger(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last,
                       bool isUnsigned, const Notifier& notify = {});

// FrameBuffer[i] * 256 + FrameBuffer[i + 1]: 0 to 65535.
std::int32_t ReadUInt16BE(const FrameBytes& frame, int i);
// The same two bytes as two's complement: -32768 to 32767.
std::int16_t ReadInt16BE(const FrameBytes& frame, int i);
// Four bytes taken unsigned; a value of 2^31 or more does not fit and gives no value, which the
// WOD decoder treats as a skipped step.
std::optional<std::int32_t> ReadUInt32BE(const FrameBytes& frame, int i);

}  // namespace nimbra
