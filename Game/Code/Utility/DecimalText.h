#pragma once

#include <optional>
#include <string_view>

// The decimal integer a text begins with, read as atoi reads it (leading blanks, a sign, then
// digits up to the first other character), but held to the int range instead of overflowing.
// Nothing when no digit follows the blanks and the sign.
std::optional<int> ReadLeadingInteger(std::string_view text);

// The same, with 0 for a text that begins with no number.
int LeadingInteger(std::string_view text);
