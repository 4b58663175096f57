// %.15g digits (std::to_chars gives them as printf would, several times faster, which matters
// for 50,000-record exports); the rest makes them read like the system's own number text:
// upper-case exponent, no "-0", and the user's decimal separator.
#include "telemetry/number_format.h"

#include <charconv>

namespace nimbra {

void AppendNumber(std::string& out, double value, char decimalSeparator) {
    if (value == 0) {  // also catches -0.0
        out.push_back('0');
        return;
    }
    char text[40];
    const char* end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    for (const char* p = text; p != end; ++p) {
        char c = *p;
        if (c == '.')
            c = decimalSeparator;
        else if (c == 'e')
            c = 'E';
        out.push_back(c);
    }
}

std::string FormatNumber(double value, char decimalSeparator) {
    std::string out;
    AppendNumber(out, value, decimalSeparator);
    return out;
}

}  // namespace nimbra
