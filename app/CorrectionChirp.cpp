/*
 * Queues eleven tones of 0.27 ticks each, about a sixth of a second altogether.
 */
#include "app/CorrectionChirp.h"

namespace app {

void CorrectionChirp(screen::TextConsole& console) {
    constexpr double ticksPerTone = 0.27;  // about 15 ms
    for (int frequency = 1000; frequency <= 2000; frequency += 100)
        console.playTone(frequency, ticksPerTone);
}

}  // namespace app
