// KISS framing as a plain byte-stream codec: FEND separates frames, FESC escapes FEND and FESC
// inside them.
#pragma once

#include <string>
#include <string_view>

namespace nimbra::kiss {

inline constexpr unsigned char FEND = 0xC0;
inline constexpr unsigned char FESC = 0xDB;
inline constexpr unsigned char TFEND = 0xDC;
inline constexpr unsigned char TFESC = 0xDD;

// Undoes the escaping of one frame into `out` (cleared first). FESC TFEND -> FEND and
// FESC TFESC -> FESC; any other byte after FESC, and a FESC at the end, stay as they are.
void Unescape(std::string_view piece, std::string& out);

// Escapes `frame` and wraps it as FEND <frame> FEND (used by the example and benchmark writers).
std::string Encode(std::string_view frame);

}  // namespace nimbra::kiss
