#pragma once
#include <chrono>

namespace sound {

// Where the PC speaker's sound goes, implemented by each platform: a sound
// device, a terminal bell, or nothing. Times are on the program's own clock; a time may lie a
// little ahead of now when the speaker's busy waits were cut short (see DirectSpeaker).
class ToneSink {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~ToneSink() = default;
    // The speaker driven directly: sounds from speakerOn until speakerOff or
    // the next speakerOn.
    virtual void speakerOn(double frequency, Clock::time_point at) = 0;
    virtual void speakerOff(Clock::time_point at) = 0;
    // A tone from the tone queue, to sound from `start` for `length`.
    // `startsRun` is set for the first tone after the queue had run dry.
    virtual void tone(double frequency, Clock::duration length, Clock::time_point start,
                      bool startsRun) = 0;
    // Stops every sound from `at` on, queued ones included.
    virtual void silence(Clock::time_point at) = 0;
};

}  // namespace sound
