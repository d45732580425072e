/*
 * Checks how app::textValue turns typed text into a double: it reads the longest number at the
 * start, ignores what follows, and gives 0 when there is none.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Escaped.h"
#include "app/TextValue.h"

namespace {

struct Case {
    std::string text;
    double value;
};

using testing_support::shown;

TEST(TextValueTest, ReadsTheDocumentedForms) {
    using namespace std::string_literals;
    // Blanks are skipped even inside a number, so "- 1 . 2 5 E + 2" is -1.25E+2 = -125, but a zero
    // byte ends the text.
    const Case cases[] = {
        {"0042", 42},
        {"-5", -5},
        {"+7", 7},
        {"1 2 3", 123},
        {"12\0 45"s, 12},
        {"\t\r\n 7", 7},
        {"- 1 . 2 5 E + 2", -125},
        {"6E9", 6e9},
        {"1.5D2", 150},
        {"2e-3", 0.002},
        {"4d+1", 40},
        {".5", 0.5},
        {"5.", 5},
        {"0.1", 0.1},
        {"2147483647", 2147483647.0},
        {"9999999999", 9999999999.0},
        {"3x4", 3},
        {"7-1", 7},
        {"1e", 1},
        {"1e+", 1},
        {"1E5E2", 1e5},
        {"1.2.3", 1.2},
        {"--5", 0},
        {"E5", 0},
        {"+", 0},
        {".", 0},
        {"  ", 0},
        {"", 0},
        {"\0"s
         "5",
         0},
        {"000", 0},
        {"1e-400", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(app::textValue(c.text), c.value) << shown(c.text);
}

TEST(TextValueTest, TooLargeReadsAsInfinity) {
    EXPECT_EQ(app::textValue("1E400"), HUGE_VAL);
    // This exponent doesn't fit in 64 bits, so it must not wrap round to a small one.
    EXPECT_EQ(app::textValue("-1E99999999999999999999"), -HUGE_VAL);
}

}  // namespace
