#pragma once
// A sample's rounding to a whole number, exact as the C library's lround and
// without loading the mathematics library for it.

namespace sound {

// Half away from zero, for a number well inside the range of long.
inline long roundHalfAway(double number) {
    const auto whole = static_cast<long>(number);             // towards zero, exactly
    const double rest = number - static_cast<double>(whole);  // exact as well
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}

}  // namespace sound
