#pragma once
#include <functional>

#include "sound/SilentSink.h"
#include "sound/ToneSink.h"

namespace windows {

using sound::SilentSink;

// The console's bell, once a beep: when the speaker comes on and when a run
// of queued tones starts.
class ConsoleBellSink final : public sound::ToneSink {
  public:
    explicit ConsoleBellSink(std::function<void()> ring) : ring_(std::move(ring)) {}
    void speakerOn(double, Clock::time_point) override {
        if (!speakerOn_) ring_();
        speakerOn_ = true;
    }
    void speakerOff(Clock::time_point) override { speakerOn_ = false; }
    void tone(double, Clock::duration, Clock::time_point, bool startsRun) override {
        if (startsRun) ring_();
    }
    void silence(Clock::time_point) override { speakerOn_ = false; }

  private:
    std::function<void()> ring_;
    bool speakerOn_ = false;
};

}  // namespace windows
