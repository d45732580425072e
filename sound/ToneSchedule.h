#pragma once
#include <deque>

#include "sound/ToneSink.h"

namespace sound {

// What the speaker is to sound, on the program's clock: a frequency (0 for
// silence) that changes at given times. Changes at the same time take effect
// in the order they were made, so a tone that starts where another ends
// follows it without a gap.
class ToneSchedule {
  public:
    using Clock = ToneSink::Clock;

    struct Change {
        Clock::time_point at;
        double frequency;
    };

    void set(Clock::time_point at, double frequency);
    void tone(double frequency, Clock::time_point start, Clock::duration length);
    // Drops every change after `at` and is silent from then on.
    void silence(Clock::time_point at);

    // The frequency before the first pending change.
    double current() const { return current_; }
    const std::deque<Change>& pending() const { return pending_; }
    // Makes the first pending change the current frequency.
    void takeNext();
    // Nothing sounds now and nothing is to sound later.
    bool quiet() const;

  private:
    double current_ = 0;
    std::deque<Change> pending_;  // in time order
};

}  // namespace sound
