#pragma once
#include "sound/ToneSink.h"

namespace sound {

// No sound at all; the tones keep their time.
class SilentSink final : public ToneSink {
  public:
    void speakerOn(double, Clock::time_point) override {}
    void speakerOff(Clock::time_point) override {}
    void tone(double, Clock::duration, Clock::time_point, bool) override {}
    void silence(Clock::time_point) override {}
};

}  // namespace sound
