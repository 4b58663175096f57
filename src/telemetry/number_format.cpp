// %.15g digits (std::to_chars gives them as printf would, several times faster, which matters
// for 50,000-record exports); the rest makes them read like the system's own number text:
// upper-case exponent, no "-0", and the user's decimal separator.
#include "telemetry/number_format.h"

#include <charconv>

namespace nimbra {

namespace {

// The decoders' values are whole numbers divided by 1, 10, 100 or 1000. For those, %.15g gives
// exactly the decimal digits of n / 10^k, which integer formatting writes several times faster.
bool AppendScaledInteger(std::string& out, double value, char decimalSeparator) {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    if (!(value > -1e12 && value < 1e12)) return false;
    for (int k = 0; k < 4; ++k) {
        const double scaled = value * kScale[k];
        const auto n = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        // Most values are whole numbers: those need no division to be checked.
        if (k == 0 ? static_cast<double>(n) != value : static_cast<double>(n) / kScale[k] != value)
            continue;

        // Digits of |n| from the right, the decimal separator after the k-th, trailing zeros
        // of the fraction left out.
        char text[32];
        char* p = text + sizeof text;
        unsigned long long rest = static_cast<unsigned long long>(n < 0 ? -n : n);
        int decimals = k;
        while (decimals > 0 && rest % 10 == 0) {
            rest /= 10;
            --decimals;
        }
        for (int i = 0; i < decimals; ++i, rest /= 10)
            *--p = static_cast<char>('0' + rest % 10);
        if (decimals > 0) *--p = decimalSeparator;
        do {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        if (n < 0) *--p = '-';
        out.append(p, static_cast<size_t>(text + sizeof text - p));
        return true;
    }
    return false;
}

}  // namespace

void AppendNumber(std::string& out, double value, char decimalSeparator) {
    if (value == 0) {  // also catches -0.0
        out.push_back('0');
        return;
    }
    if (AppendScaledInteger(out, value, decimalSeparator)) return;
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
