#include "native/NativePc.h"

#include <algorithm>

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

void NativePc::waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) {
    for (;;) {
        takeInput(false);
        if (untilKey && keyBuffered()) return;
        flushFrame();
        const auto now = Clock::now();
        if (deadline && now >= *deadline) return;
        std::optional<Clock::time_point> wake = deadline;
        if (const auto own = nextWake(now)) wake = wake ? std::min(*wake, *own) : *own;
        std::optional<std::chrono::milliseconds> longest;
        if (wake) {
            // Rounded up to a whole millisecond, so that the sleep never ends early.
            const auto length = std::max(*wake - now, Clock::duration::zero());
            longest =
                std::min(std::chrono::ceil<std::chrono::milliseconds>(length), sound::longest);
        }
        sleepUpTo(longest);
    }
}

}  // namespace native
