#pragma once
#include <algorithm>
#include <chrono>
#include <optional>

#include "pc/Pc.h"
#include "sound/DirectSpeaker.h"
#include "sound/ToneLength.h"
#include "sound/ToneQueue.h"
#include "sound/ToneSink.h"

namespace native {

// The part the native platforms' PCs share: the speaker and the tone queue
// sound through a ToneSink on the program's own clock, and the program waits
// here, in one loop for every platform. Each platform gives only its input,
// its frame, when it must next be woken and its sleep.
class NativePc : public pc::Pc {
  public:
    void speakerOn(double frequency) override;
    void speakerOff() override;
    void busyWait(double milliseconds) override;
    void queueTone(double frequency, double milliseconds) override;
    void silenceTones() override;
    void pause(double milliseconds) override;

  protected:
    using Clock = sound::ToneSink::Clock;

    // Where the sound goes: once, in the platform's constructor (which owns
    // the sink), before anything sounds.
    void soundThrough(sound::ToneSink& sink);
    // Sleeps until the deadline (none: no limit), taking input and showing
    // the frame before each sleep; with untilKey it returns as soon as a key
    // is buffered, before the frame. No one sleep lasts beyond sound::longest.
    // Each platform's is waitIn(*this, ...), the one loop.
    virtual void waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) = 0;
    void collectKeys(bool wait) final;
    // The wait loop, on the platform's own (final) type, so that the calls
    // of each turn are direct: the platform befriends NativePc for them.
    template <typename Platform>
    void waitIn(Platform& platform, std::optional<Clock::time_point> deadline, bool untilKey);

    // Moves the input that has arrived into the key buffer. looking: the
    // program looks for a key between waits (rather than the wait after a sleep).
    virtual void takeInput(bool looking) = 0;
    // Shows page 0 and its cursor as video memory holds them now.
    virtual void flushFrame() = 0;
    // When the platform must next be woken on its own account (the rest of an
    // escape sequence given up on, a blink); none when never.
    virtual std::optional<Clock::time_point> nextWake(Clock::time_point now) const = 0;
    // Whether nextWake may answer at all; a platform that knows it cheaply
    // hides this, so that a wait with no deadline need not read the clock.
    bool mayWake() const { return true; }
    // Sleeps until input comes or `longest` passes (none: no limit); waking
    // sooner is no fault, as the wait looks again.
    virtual void sleepUpTo(std::optional<std::chrono::milliseconds> longest) = 0;

  private:
    // How long a sleep from `now` to `wake` (none: no limit) is: rounded up to
    // a whole millisecond, so that it never ends early, and sound::longest at most.
    static std::optional<std::chrono::milliseconds> sleepLength(
        std::optional<Clock::time_point> wake, Clock::time_point now) {
        if (!wake) return std::nullopt;
        const auto length = std::max(*wake - now, Clock::duration::zero());
        return std::min(std::chrono::ceil<std::chrono::milliseconds>(length), sound::longest);
    }

    std::optional<sound::ToneQueue> tones_;
    std::optional<sound::DirectSpeaker> speaker_;
};

template <typename Platform>
void NativePc::waitIn(Platform& platform, std::optional<Clock::time_point> deadline,
                      bool untilKey) {
    for (;;) {
        platform.takeInput(false);
        if (untilKey && keyBuffered()) return;
        platform.flushFrame();
        if (!deadline && !platform.mayWake()) {
            platform.sleepUpTo(std::nullopt);
            continue;
        }
        const auto now = Clock::now();
        if (deadline && now >= *deadline) return;
        std::optional<Clock::time_point> wake = deadline;
        if (const auto own = platform.nextWake(now)) wake = wake ? std::min(*wake, *own) : *own;
        platform.sleepUpTo(sleepLength(wake, now));
    }
}

}  // namespace native
