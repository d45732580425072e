/*
 * Keeps a beep on its own clock: on() decides whether it is heard, waitEnds() moves the clock on,
 * and off() records the end that the next on() is judged against.
 */
#include "sound/DirectSpeaker.h"

namespace sound {

void DirectSpeaker::on(double frequency, Clock::time_point now) {
    if (!on_) {
        on_ = true;
        // A beep at 1000 ms whose 100 ms wait was cut short ends at 1100, so one at 1020 is
        // absorbed.
        absorbed_ = now < quietAt_;
        absorbedEnd_ = now;
    }
    if (!absorbed_) sink_.speakerOn(frequency, speakerTime(now));
}

DirectSpeaker::Clock::time_point DirectSpeaker::speakerTime(Clock::time_point now) {
    if (!chained_) ahead_ = std::max(now, ahead_);
    chained_ = true;
    return ahead_;
}

void DirectSpeaker::off(Clock::time_point now) {
    if (!on_) return;
    on_ = false;
    if (absorbed_) {
        absorbed_ = false;
        // An absorbed beep whose waits would outlast the heard one extends the quiet time.
        quietAt_ = std::max(quietAt_, absorbedEnd_);
        return;
    }
    quietAt_ = speakerTime(now);
    chained_ = false;
    sink_.speakerOff(quietAt_);
}

DirectSpeaker::Clock::time_point DirectSpeaker::waitEnds(Clock::duration length,
                                                         Clock::time_point now) {
    if (absorbed_) {
        absorbedEnd_ += length;
        return now;
    }
    if (!on_) return std::max(now, ahead_) + length;  // a plain pause: no beep to time
    ahead_ = speakerTime(now) + length;
    return ahead_;
}

void DirectSpeaker::reset(Clock::time_point now) {
    on_ = false;
    absorbed_ = false;
    chained_ = false;
    ahead_ = now;
    quietAt_ = now;
}

}  // namespace sound
