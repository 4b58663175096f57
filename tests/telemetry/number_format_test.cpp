// The general number form used by the panel and the exports.
#include <gtest/gtest.h>

#include "telemetry/number_format.h"

namespace nimbra {
namespace {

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

}  // namespace
}  // namespace nimbra
