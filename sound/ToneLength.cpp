/*
 * Clamps a requested length to between 0 and `longest`, then converts it to clock ticks.
 */
#include "sound/ToneLength.h"

#include <algorithm>

namespace sound {

double toneMilliseconds(double milliseconds) {
    // Negated so that not-a-number, which fails every comparison, also gives 0.
    if (!(milliseconds > 0)) return 0;
    return std::min(milliseconds, static_cast<double>(longest.count()));
}

std::chrono::steady_clock::duration toneLength(double milliseconds) {
    const std::chrono::duration<double, std::milli> length(toneMilliseconds(milliseconds));
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(length);
}

}  // namespace sound
