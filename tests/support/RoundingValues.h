/*
 * Builds one list of doubles for comparing rounding routines: picked edge cases, then a dense grid
 * around the quarters, then random values.
 */
#pragma once
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace testing_support {

// The values where rounding goes wrong if it goes wrong anywhere: halves,
// the neighbours of halves, zeros, the edge of the whole numbers, and beyond.
inline std::vector<double> hardRoundingValues() {
    // 0.49999999999999994 is the double just below 0.5: adding 0.5 gives 1.0, so floor(x + 0.5)
    // would wrongly round it to 1. 4503599627370495.5 is the largest double with a half; from 2^52
    // on, all are whole.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  4503599627370495.5,
                                  -4503599627370495.5,
                                  4503599627370496.0,
                                  9007199254740993.0,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    // Covers -10000 to 10000. For k = 2 it adds 0.5 and the doubles directly below and above it.
    for (int k = -40000; k <= 40000; ++k) {
        const double quarter = k / 4.0;
        values.insert(values.end(),
                      {quarter, std::nextafter(quarter, 1e9), std::nextafter(quarter, -1e9)});
    }
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> within(-70000.0, 70000.0);
    for (int i = 0; i < 100000; ++i) values.push_back(within(random));
    return values;
}

}  // namespace testing_support
