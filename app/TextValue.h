#pragma once
#include <string_view>

namespace app {

// The value of a text read as a decimal number: blanks (space, tab, line feed,
// carriage return) are skipped before and inside it; an optional sign, digits,
// a point and a fraction, an exponent E or D (either case) with an optional
// sign. Reading stops at the first other character, code 0 included; a text
// without digits reads as 0. Too large a value reads as an infinity.
double textValue(std::string_view text);

}  // namespace app
