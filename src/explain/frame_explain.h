// The bytes behind every value: where a parameter, the WOD time or an image chunk lies in its
// frame, its raw integer and how that becomes the value, as text for the window and nimbra-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "telemetry/frame_observer.h"

namespace nimbra {

// Frame bytes first .. first + count - 1, counted from frame byte 0.
struct ByteRange {
    int first = 0;
    int count = 0;
    bool operator==(const ByteRange&) const = default;
};

struct FieldExplanation {
    int parameter = -1;      // the parameter number, -1 for the WOD time and the image fields
    std::string name;        // the caption and unit, "Satellite time", "Chunk number", ...
    ByteRange bytes;
    std::string byteText;    // the field's bytes in hex, "0B B8"
    std::int64_t raw = 0;    // the integer they hold
    std::string conversion;  // "0x0BB8 = 3000, / 1000 = 3 V"
    std::optional<double> value;  // what the decoder stores (none for a time that does not fit)
    std::string valueText;        // the value with its unit, or the time text
};

// The kind of frame a frame-proper length stands for, if any.
std::optional<FrameKind> FrameKindOfLength(std::size_t length);

// Parameter `index` in `frame` (its frame's bytes from frame byte 0: a beacon frame for 0..22,
// a WOD frame for 23..64). Numbers use `separator` as the decimal separator.
FieldExplanation ExplainParameter(std::span<const std::uint8_t> frame, int index,
                                  char separator = '.');
// The WOD frame's own time, from its 4 bytes.
FieldExplanation ExplainWodTime(std::span<const std::uint8_t> frame);
// The image frame's chunk number and its 128 JPEG bytes.
FieldExplanation ExplainImageChunk(std::span<const std::uint8_t> frame);
FieldExplanation ExplainImageData(std::span<const std::uint8_t> frame);

// Every field of a frame in frame order: a beacon's 23 parameters, a WOD frame's time and 42
// parameters, an image frame's chunk number and data. Empty for any other length.
std::vector<FieldExplanation> ExplainFrame(std::span<const std::uint8_t> frame,
                                           char separator = '.');

// The frame in hex, 16 bytes a row, each row led by its offset: "0010  0B B8 ...".
std::vector<std::string> HexRows(std::span<const std::uint8_t> frame);
// Where byte `offset` stands in HexRows: its row and the column of its first hex digit.
inline int HexRow(int offset) {
    return offset / 16;
}
inline int HexColumn(int offset) {
    return 6 + 3 * (offset % 16);
}

}  // namespace nimbra
