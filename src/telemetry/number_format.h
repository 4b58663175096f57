// The general number form: how every value is shown in the panel and written to the exports.
#pragma once

#include <string>

namespace nimbra {

// Up to 15 significant digits, no trailing zeros, `decimalSeparator` in place of '.'.
// 1.8 -> "1.8", -100 -> "-100", 0.001 -> "0.001", 1e-5 -> "1E-05".
std::string FormatNumber(double value, char decimalSeparator = '.');
// The same, appended to `out` without a temporary string.
void AppendNumber(std::string& out, double value, char decimalSeparator = '.');

}  // namespace nimbra
