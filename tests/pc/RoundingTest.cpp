/*
 * Holds pc::roundHalfEven to std::nearbyint, which rounds ties to even in the default rounding
 * mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RoundingValues.h"
#include "pc/Rounding.h"

namespace {

TEST(RoundingTest, HalfToEvenIsTheDefaultModesRounding) {
    for (const double value : testing_support::hardRoundingValues()) {
        const double ours = pc::roundHalfEven(value);
        const double library = std::nearbyint(value);
        EXPECT_EQ(ours, library) << value;
        // EXPECT_EQ finds -0.0 equal to 0.0, so a lost sign needs its own check.
        EXPECT_EQ(std::signbit(ours), std::signbit(library)) << value;
    }
    EXPECT_TRUE(std::isnan(pc::roundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
