#pragma once
#include <optional>

#include "pc/Pc.h"
#include "sound/DirectSpeaker.h"
#include "sound/ToneQueue.h"
#include "sound/ToneSink.h"

namespace sound {

// A PC whose speaker and tone queue sound through a ToneSink on the program's
// own clock, the program waiting in the platform's waitUntil: the part the
// native platforms' PCs share.
class SpeakerPc : public pc::Pc {
  public:
    void speakerOn(double frequency) override;
    void speakerOff() override;
    void busyWait(double milliseconds) override;
    void queueTone(double frequency, double milliseconds) override;
    void silenceTones() override;
    void pause(double milliseconds) override;

  protected:
    using Clock = ToneSink::Clock;

    // Where the sound goes: once, in the platform's constructor (which owns
    // the sink), before anything sounds.
    void soundThrough(ToneSink& sink);
    // Sleeps until the deadline (none: no limit), taking keys meanwhile; with
    // untilKey it returns as soon as a key is buffered.
    virtual void waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) = 0;

  private:
    std::optional<ToneQueue> tones_;
    std::optional<DirectSpeaker> speaker_;
};

}  // namespace sound
