// The general number form used by the panel and the exports.
#include <gtest/gtest.h>

#include <cstdio>

#include "telemetry/number_format.h"

namespace nimbra {
namespace {

// FormatNumber prints up to 15 significant digits and drops trailing zeros. It prints -0 as "0"
// and uses the given separator in place of '.'. Very small or very large magnitudes switch to
// exponent form with an upper-case E and at least two exponent digits.
TEST(NumberFormat, GeneralForm) {
    struct Case {
        double value;
        char separator;
        const char* expected;
    } cases[] = {
        {0, '.', "0"},
        {-0.0, '.', "0"},
        {1.8, '.', "1.8"},
        {0.144, '.', "0.144"},
        {-100, '.', "-100"},
        {65535, '.', "65535"},
        {-0.001, '.', "-0.001"},
        {8.67, ',', "8,67"},
        {-32.768, ',', "-32,768"},
        {1.0 / 3, '.', "0.333333333333333"},
        {1e-5, '.', "1E-05"},
        {1234567890123456.0, '.', "1.23456789012346E+15"},
        {4.08, '.', "4.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatNumber(c.value, c.separator), c.expected);
    }
}

// Covers 98304 raw values from -32768 to 65535, under each of four divisors. The results run from
// 0.001 up to 65535 in magnitude, so none reaches the exponent form, and the upper-case E never
// differs from printf's e.
TEST(NumberFormat, SameDigitsAsPrintfForEveryDecodedValue) {
    // Every value a decoder can produce: 16-bit integers and their divisions.
    for (double divisor : {1.0, 10.0, 100.0, 1000.0}) {
        for (int raw = -32768; raw <= 65535; ++raw) {
            const double v = raw / divisor;
            char expected[40];
            std::snprintf(expected, sizeof expected, "%.15g", v);
            ASSERT_EQ(FormatNumber(v), v == 0 ? "0" : expected) << raw << " / " << divisor;
        }
    }
}

}  // namespace
}  // namespace nimbra
