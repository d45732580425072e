/*
 * Holds sound::roundHalfAway to std::lround over the shared list of hard values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RoundingValues.h"
#include "sound/Rounding.h"

namespace {

TEST(RoundingTest, HalfAwayFromZeroIsTheLibrarysLround) {
    for (const double value : testing_support::hardRoundingValues()) {
        // Infinities are skipped too: lround has no specified result for them.
        if (!(std::fabs(value) < 1e15)) continue;  // beyond what a sample holds
        EXPECT_EQ(sound::roundHalfAway(value), std::lround(value)) << value;
    }
}

}  // namespace
