// Decoding form-encoded fields.
#include "server/form_parser.h"

#include "telemetry/hex.h"

namespace nimbra::server {

// Only a "%" followed by two hex digits is decoded. "%41" gives "A", while "%zz" or a trailing
// "%4" stay as written. A decoded byte may have any value, NUL included.
std::string DecodeFormText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

FormFields ParseForm(std::string_view text, std::size_t maxFields) {
    FormFields fields;
    std::size_t start = 0;
    // The <= lets the part after the last separator be read. For example, "a&&b=1&" gives a = ""
    // and b = "1", and the empty parts are dropped.
    while (start <= text.size() && fields.size() < maxFields) {
        std::size_t end = text.find_first_of("&;", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (!part.empty()) {
            const auto eq = part.find('=');
            if (eq == std::string_view::npos)
                fields.emplace_back(DecodeFormText(part), std::string());
            else
                fields.emplace_back(DecodeFormText(part.substr(0, eq)),
                                    DecodeFormText(part.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

// A linear search that returns the first match, so a repeated name gives its earliest value. The
// pointer is valid only as long as `fields` lives.
const std::string* FindField(const FormFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

}  // namespace nimbra::server
