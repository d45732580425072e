#pragma once
#include <cstdint>
#include <span>

#include "sound/ToneSchedule.h"

namespace sound {

// Renders a tone schedule as the PC speaker sounds: a square wave, at a
// moderate level, its phase running on where the frequency changes without a
// pause, with a short ramp only where sound starts from or returns to
// silence. Each sample stands for a time on the program's clock, counted from
// `origin`; a change takes effect at the first sample at or after its time.
class SquareWave {
  public:
    using Clock = ToneSchedule::Clock;

    // The peak, as a share of full scale: clearly heard, never painful.
    static constexpr double level = 0.2;
    static constexpr std::chrono::microseconds ramp{1500};
    // Higher tones are beyond hearing (and beyond what the rate can carry): silence.
    static constexpr double highestFrequency = 20000;

    SquareWave(unsigned rate, Clock::time_point origin) : rate_(rate), origin_(origin) {}

    // The next samples; the changes they pass are taken from the schedule.
    void render(ToneSchedule& schedule, std::span<int16_t> samples);
    // The time of the next sample to render.
    Clock::time_point position() const { return timeOf(next_); }
    unsigned rate() const { return rate_; }

    // The first sample at or after `at`, and a sample's time.
    int64_t sampleAt(Clock::time_point at) const;
    Clock::time_point timeOf(int64_t sample) const;

  private:
    bool audible(double frequency) const;
    // Where the sound now playing falls silent, as far as the schedule tells.
    int64_t soundEnd(const ToneSchedule& schedule) const;

    unsigned rate_;
    Clock::time_point origin_;
    int64_t next_ = 0;
    double frequency_ = 0;
    double phase_ = 0;  // in periods, 0 to 1
    int64_t soundStart_ = 0;
};

}  // namespace sound
