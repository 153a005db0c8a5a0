/*
 * Reads a number in one pass: blanks, one optional sign, then digits. LeadingInteger builds on
 * ReadLeadingInteger and cannot tell "0" from no number.
 */
#include "Utility/DecimalText.h"

#include <algorithm>
#include <climits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<int> ReadLeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) {
        return std::nullopt;
    }
    // One past INT_MAX, so that INT_MIN is reached and a longer run of digits stays there.
    constexpr long long LIMIT = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Clamping at each digit keeps the product far inside long long, however long the text.
        // 99999999999 stops at 2147483648, which becomes INT_MAX, or INT_MIN after a minus.
        value = std::min(LIMIT, value * 10 + (text[i] - '0'));
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

int LeadingInteger(std::string_view text) {
    return ReadLeadingInteger(text).value_or(0);
}
