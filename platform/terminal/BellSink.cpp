#include "terminal/BellSink.h"

namespace terminal {

void BellSink::speakerOn(double, Clock::time_point) {
    // A two-tone beep switches the frequency with the speaker on: still one bell.
    if (!speakerOn_) ring_();
    speakerOn_ = true;
}

void BellSink::tone(double, Clock::duration, Clock::time_point, bool startsRun) {
    if (startsRun) ring_();
}

}  // namespace terminal
