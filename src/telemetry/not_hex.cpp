// The texts that name hex lines that are not hex.
#include "telemetry/not_hex.h"

#include <cstdio>

namespace nimbra {

// Printable means 0x20..0x7E. The unsigned cast makes bytes above 0x7F print as 0x80..0xFF rather
// than as negative numbers.
std::string CharacterText(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("\"") + c + "\"";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string NotHexLineText(const NotHexLine& line) {
    std::string text = "line " + std::to_string(line.line);
    // Column 0 marks a line with no hex at all, so no character is named.
    if (line.column == 0) return text + ": no hex";
    return text + ", column " + std::to_string(line.column) + ": " + CharacterText(line.character);
}

std::string NotHexSummary(std::string_view file, const NotHexLines& lines) {
    std::string text = (file.empty() ? std::string() : std::string(file) + ": ") +
                       std::to_string(lines.count) + (lines.count == 1 ? " line" : " lines") +
                       " of hex that is not hex (";
    for (std::size_t i = 0; i < lines.first.size(); ++i)
        text += (i ? "; " : "") + NotHexLineText(lines.first[i]);
    // Lines past the kept ten show only as an ellipsis: 12 found gives 10 listed, then "; …".
    if (lines.count > static_cast<std::int64_t>(lines.first.size())) text += "; \u2026";
    return text + ")";
}

}  // namespace nimbra
