#pragma once
// Rounding to whole numbers by the floating-point unit's own addition, as
// exact as the C library's calls and without loading the mathematics library
// for them.
#include <cmath>

namespace pc {

// 2^52: from here on every double is a whole number.
inline constexpr double wholeFrom = 4503599627370496.0;

// Half to even (the rounding of the default mode); infinities, NaN and the
// sign of a zero as they were.
inline double roundHalfEven(double number) {
    if (!(std::fabs(number) < wholeFrom)) return number;
    // The sum's last place is 1: the addition rounds to a whole number, half to even.
    const double rounded =
        number >= 0 ? (number + wholeFrom) - wholeFrom : (number - wholeFrom) + wholeFrom;
    return std::copysign(rounded, number);
}

}  // namespace pc
