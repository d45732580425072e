#include "fieldedit/SpeakerBeep.h"

namespace fieldedit {

namespace {
constexpr double timerClock = 1193182.0;
}

void SpeakerBeep(pc::Pc& pc) {
    // Timer channel 2 divisors 1331 then 1587; the tone changes without a pause.
    pc.speakerOn(timerClock / 1331);
    pc.busyWait(33);
    pc.speakerOn(timerClock / 1587);
    pc.busyWait(47);
    pc.speakerOff();
}

}  // namespace fieldedit
