// %.15g gives the digits; the rest is making it read like the system's own number text:
// upper-case exponent, no "-0", and the user's decimal separator.
#include "telemetry/number_format.h"

#include <cstdio>

namespace nimbra {

void AppendNumber(std::string& out, double value, char decimalSeparator) {
    if (value == 0) {  // also catches -0.0
        out.push_back('0');
        return;
    }
    char text[40];
    int n = std::snprintf(text, sizeof text, "%.15g", value);
    for (int i = 0; i < n; ++i) {
        char c = text[i];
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
