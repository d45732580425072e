/*
 * Bounds a length in milliseconds and converts it to clock ticks, dropping any fraction of a tick.
 */
#include "sound/ToneLength.h"

#include <algorithm>

namespace sound {

double toneMilliseconds(double milliseconds) {
    constexpr double longest = 24.0 * 3600 * 1000;
    // Negated so that not-a-number, which fails every comparison, gives 0 too.
    if (!(milliseconds > 0)) return 0;
    return std::min(milliseconds, longest);
}

std::chrono::steady_clock::duration toneLength(double milliseconds) {
    const std::chrono::duration<double, std::milli> length(toneMilliseconds(milliseconds));
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(length);
}

}  // namespace sound
