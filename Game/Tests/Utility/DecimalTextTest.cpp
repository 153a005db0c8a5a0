/*
 * Runs one table of texts through both ReadLeadingInteger, which gives no value when no integer
 * leads the text, and LeadingInteger, which gives 0 then.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "Utility/DecimalText.h"

namespace {

TEST(DecimalText, ReadsTheLeadingDecimalIntegerHeldToTheIntRange) {
    const struct {
        // A std::string rather than a char pointer, so the last case can carry a null character
        // inside its length of 2.
        std::string text;
        std::optional<int> expected;
    } cases[] = {
        {"42", 42},
        {"  \t-17 players", -17},
        {"+8x", 8},
        {"010", 10},  // decimal, never octal
        {"0x10", 0},  // the 0 before the x
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967297", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999999", INT_MIN},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+ 5", std::nullopt},
        {"abc", std::nullopt},
        {std::string("\0"
                     "5",
                     2),
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ReadLeadingInteger(c.text)) << '"' << c.text << '"';
        // "0x10" and "abc" both give 0 here; only the optional above tells them apart.
        EXPECT_EQ(c.expected.value_or(0), LeadingInteger(c.text)) << '"' << c.text << '"';
    }
}

}  // namespace
