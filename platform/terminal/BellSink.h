#pragma once
#include <functional>

#include "sound/ToneSink.h"

namespace terminal {

// Sound for a terminal without a sound device: one bell per beep, that is
// when the speaker comes on and when a run of queued tones starts.
class BellSink : public sound::ToneSink {
  public:
    explicit BellSink(std::function<void()> ring) : ring_(std::move(ring)) {}

    void speakerOn(double frequency, Clock::time_point at) override;
    void speakerOff(Clock::time_point) override { speakerOn_ = false; }
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override;
    void silence(Clock::time_point) override { speakerOn_ = false; }

  private:
    std::function<void()> ring_;
    bool speakerOn_ = false;
};

}  // namespace terminal
