#include "sound/SpeakerPc.h"

#include "sound/ToneLength.h"

namespace sound {

void SpeakerPc::soundThrough(ToneSink& sink) {
    tones_.emplace(sink);
    speaker_.emplace(sink);
}

void SpeakerPc::pause(double milliseconds) {
    waitUntil(Clock::now() + toneLength(milliseconds), false);
}

void SpeakerPc::speakerOn(double frequency) {
    speaker_->on(frequency, Clock::now());
}

void SpeakerPc::speakerOff() {
    speaker_->off(Clock::now());
}

// A refused key must not hold up the keys typed after it: while keys are
// waiting the wait ends at once, and the speaker plays the beep out by itself.
void SpeakerPc::busyWait(double milliseconds) {
    const auto end = speaker_->waitEnds(toneLength(milliseconds), Clock::now());
    if (keyBuffered()) return;
    waitUntil(end, true);
}

void SpeakerPc::queueTone(double frequency, double milliseconds) {
    const auto room = tones_->roomAt(Clock::now());
    if (room > Clock::now()) waitUntil(room, false);
    tones_->queue(frequency, milliseconds, Clock::now());
}

void SpeakerPc::silenceTones() {
    const auto now = Clock::now();
    speaker_->reset(now);
    tones_->silence(now);
}

}  // namespace sound
