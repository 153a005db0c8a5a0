#include "Platform/Gfx/Mesh/XFileText.h"

#include <cmath>
#include <cstdlib>

#include "Platform/Gfx/Mesh/XFileCheck.h"

namespace Gfx {

namespace {

constexpr size_t HEADER_SIZE = 16;
constexpr size_t LONGEST_TOKEN = 64;
constexpr uint32_t MATRIX_VALUES = 16;
// The importer reads a decimal's whole part into 64 bits and reads longer ones as nothing.
constexpr size_t MAX_WHOLE_DIGITS = 18;
// It scales by a float power of ten, which is infinite past 10^38 (and zero times that is not a
// number).
constexpr size_t MAX_EXPONENT_DIGITS = 3;
constexpr uint32_t MAX_EXPONENT = 38;
constexpr double LARGEST_DECIMAL = 3.0e38;

// What some exporters wrote for numbers that are not numbers. The importer reads them as zero
// but goes on reading from a place of its own, so the check cannot follow it there.
constexpr std::string_view UNREADABLE_DECIMALS[] = {"-1.#IND00", "1.#IND00", "1.#QNAN0"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDelimiter(char c) {
    return c == ';' || c == ',' || c == '{' || c == '}';
}

bool IsSeparator(char c) {
    return c == ';' || c == ',';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsPrintable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x21 && u <= 0x7E;
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-' || c == '.' ||
           c == ':' || c == '$';
}

}  // namespace

bool XFileText::Header() {
    if (text.size() < HEADER_SIZE || text.substr(0, 4) != "xof " || !IsDigit(text[4]) || !IsDigit(text[5]) ||
        !IsDigit(text[6]) || !IsDigit(text[7])) {
        reason = "not a .x file";
        return false;
    }
    if (text.substr(8, 4) != "txt ") {
        reason = "not a .x file in text form (binary and compressed files are not read)";
        return false;
    }
    if (text.substr(12, 4) != "0032" && text.substr(12, 4) != "0064") {
        reason = "an unknown float size in the .x header";
        return false;
    }
    // The importer does not read the rest of the header's line.
    for (pos = HEADER_SIZE; pos < text.size() && text[pos] != '\n' && text[pos] != '\r'; ++pos) {
        if (text[pos] != ' ' && text[pos] != '\t') {
            return Fail("text after the header on its line");
        }
    }
    return true;
}

bool XFileText::AtEnd() {
    SkipBlank();
    return pos >= text.size();
}

bool XFileText::Fail(const std::string& why) {
    if (reason.empty()) {
        reason = (badCharacter ? std::string("a character that is not printable") : why) + " (line " +
                 std::to_string(line) + ")";
    }
    return false;
}

std::string XFileText::Shown(std::string_view token) {
    return std::string(token.substr(0, LONGEST_TOKEN));
}

// What stands at a place, for a reason: up to a blank, printable characters only.
std::string XFileText::Found(size_t at) const {
    std::string found;
    while (at < text.size() && IsPrintable(text[at]) && found.size() < LONGEST_TOKEN) {
        found += text[at++];
    }
    return found;
}

// Blanks and comments ("#" or "//" to the end of the line; the importer ends a line at either
// '\n' or '\r').
void XFileText::SkipBlank() {
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\n') {
            ++line;
            ++pos;
        } else if (IsBlank(c)) {
            ++pos;
        } else if (c == '#' || (c == '/' && At(pos + 1) == '/')) {
            while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') {
                ++pos;
            }
        } else {
            break;
        }
    }
}

// The importer splits tokens the same way.
std::string_view XFileText::Next() {
    SkipBlank();
    if (pos >= text.size()) {
        return {};
    }
    const size_t start = pos;
    if (IsDelimiter(text[pos])) {
        ++pos;
        return text.substr(start, 1);
    }
    while (pos < text.size() && !IsBlank(text[pos]) && !IsDelimiter(text[pos])) {
        if (!IsPrintable(text[pos])) {
            badCharacter = true;
            return {};
        }
        ++pos;
    }
    return text.substr(start, pos - start);
}

bool XFileText::Expect(std::string_view token) {
    const std::string_view t = Next();
    if (t != token) {
        return Fail("'" + std::string(token) + "' expected, found '" + Shown(t) + "'");
    }
    return true;
}

// Exactly one separator: the importer takes one after each number, and a second one stands
// where it then looks for the next number.
bool XFileText::Separator() {
    SkipBlank();
    if (!IsSeparator(At(pos))) {
        return Fail("separator expected after a value, found '" + Found(pos) + "'");
    }
    ++pos;
    return true;
}

bool XFileText::Semicolon() {
    SkipBlank();
    if (At(pos) != ';') {
        return Fail("';' expected after the values, found '" + Found(pos) + "'");
    }
    ++pos;
    return true;
}

// The one more separator a vector or a face may end with.
void XFileText::OptionalSeparator() {
    SkipBlank();
    if (IsSeparator(At(pos))) {
        ++pos;
    }
}

bool XFileText::Whole(uint32_t& value, uint32_t maximum, const char* what) {
    const std::string_view t = Next();
    if (t.empty() || t.size() > 10) {
        return Fail(std::string(what) + ": a whole number expected");
    }
    uint64_t number = 0;
    for (const char c : t) {
        if (!IsDigit(c)) {
            return Fail(std::string(what) + ": a whole number expected, found '" + std::string(t) + "'");
        }
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > XFileLimits::MAX_WHOLE_NUMBER || number > maximum) {
        return Fail(std::string(what) + " " + std::string(t) + " is out of range");
    }
    value = static_cast<uint32_t>(number);
    return Separator();
}

bool XFileText::WholeEqual(uint32_t expected, const char* what) {
    uint32_t value = 0;
    if (!Whole(value, XFileLimits::MAX_WHOLE_NUMBER, what)) {
        return false;
    }
    if (value != expected) {
        return Fail(std::string(what) + " is " + std::to_string(value) + " where " + std::to_string(expected) +
                    " is needed");
    }
    return true;
}

// A decimal, read where the importer reads one and as it reads it, then its separator.
bool XFileText::Decimal() {
    SkipBlank();
    for (const std::string_view unreadable : UNREADABLE_DECIMALS) {
        if (text.substr(pos).starts_with(unreadable)) {
            return Fail("a number expected, found '" + std::string(unreadable) + "'");
        }
    }
    const auto fractionAt = [this](size_t i) { return (At(i) == '.' || At(i) == ',') && IsDigit(At(i + 1)); };
    size_t i = pos;
    std::string number;  // the same value, written as the C library reads it
    if (At(i) == '-' || At(i) == '+') {
        number += text[i++];
    }
    if (!IsDigit(At(i)) && !fractionAt(i)) {
        return Fail("a number expected, found '" + Found(pos) + "'");
    }
    size_t wholeDigits = 0;
    while (IsDigit(At(i))) {
        number += text[i++];
        ++wholeDigits;
    }
    if (fractionAt(i)) {
        number += '.';
        ++i;
        while (IsDigit(At(i))) {
            number += text[i++];
        }
    } else if (At(i) == '.') {
        ++i;  // a point without digits after it belongs to the number
    }
    if (At(i) == 'e' || At(i) == 'E') {
        number += 'e';
        ++i;
        const bool negative = At(i) == '-';
        if (negative || At(i) == '+') {
            number += text[i++];
        }
        size_t exponentDigits = 0;
        uint32_t exponent = 0;
        while (IsDigit(At(i)) && exponentDigits <= MAX_EXPONENT_DIGITS) {
            exponent = exponent * 10 + static_cast<uint32_t>(At(i) - '0');
            number += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return Fail("a number expected, found '" + Found(pos) + "'");
        }
        if (exponentDigits > MAX_EXPONENT_DIGITS || (!negative && exponent > MAX_EXPONENT)) {
            return Fail("a number out of range");
        }
    }
    if (wholeDigits > MAX_WHOLE_DIGITS || i - pos > LONGEST_TOKEN) {
        return Fail("a number out of range");
    }
    const double value = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(value) || std::fabs(value) > LARGEST_DECIMAL) {
        return Fail("a number out of range");
    }
    pos = i;
    return Separator();
}

bool XFileText::Decimals(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!Decimal()) {
            return false;
        }
    }
    return true;
}

bool XFileText::Vector(uint32_t count) {
    if (!Decimals(count)) {
        return false;
    }
    OptionalSeparator();
    return true;
}

bool XFileText::Matrix() {
    return Decimals(MATRIX_VALUES) && Semicolon();
}

// Printable characters only between the quotes.
bool XFileText::Quoted(std::string_view* value) {
    SkipBlank();
    if (At(pos) != '"') {
        return Fail("a quoted string expected");
    }
    size_t end = pos + 1;
    while (end < text.size() && text[end] != '"') {
        const auto c = static_cast<unsigned char>(text[end]);
        if (c < 0x20 || c > 0x7E) {
            return Fail("a string holds a character that is not printable");
        }
        ++end;
    }
    if (end >= text.size() || At(end + 1) != ';') {
        return Fail("a string must end with a quote and a semicolon");
    }
    if (end - pos - 1 > XFileLimits::MAX_NAME_LENGTH) {
        return Fail("a string is too long");
    }
    if (value != nullptr) {
        *value = text.substr(pos + 1, end - pos - 1);
    }
    pos = end + 2;
    return true;
}

bool XFileText::IsName(std::string_view t) {
    if (t.empty() || t.size() > XFileLimits::MAX_NAME_LENGTH) {
        return false;
    }
    for (const char c : t) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool XFileText::Open() {
    const std::string_view t = Next();
    if (t == "{") {
        return true;
    }
    if (!IsName(t)) {
        return Fail("an object name or '{' expected, found '" + Shown(t) + "'");
    }
    return Expect("{");
}

}  // namespace Gfx
