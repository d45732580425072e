#include "native/NativePc.h"

#include "sound/ToneLength.h"

namespace native {

void NativePc::soundThrough(sound::ToneSink& sink) {
    tones_.emplace(sink);
    speaker_.emplace(sink);
}

void NativePc::pause(double milliseconds) {
    waitUntil(Clock::now() + sound::toneLength(milliseconds), false);
}

void NativePc::speakerOn(double frequency) {
    speaker_->on(frequency, Clock::now());
}

void NativePc::speakerOff() {
    speaker_->off(Clock::now());
}

// A refused key must not hold up the keys typed after it: while keys are
// waiting the wait ends at once, and the speaker plays the beep out by itself.
void NativePc::busyWait(double milliseconds) {
    const auto end = speaker_->waitEnds(sound::toneLength(milliseconds), Clock::now());
    if (keyBuffered()) return;
    waitUntil(end, true);
}

void NativePc::queueTone(double frequency, double milliseconds) {
    const auto room = tones_->roomAt(Clock::now());
    if (room > Clock::now()) waitUntil(room, false);
    tones_->queue(frequency, milliseconds, Clock::now());
}

void NativePc::silenceTones() {
    const auto now = Clock::now();
    speaker_->reset(now);
    tones_->silence(now);
}

void NativePc::collectKeys(bool wait) {
    if (wait) {
        waitUntil(std::nullopt, true);
        return;
    }
    takeInput(true);
}

}  // namespace native
