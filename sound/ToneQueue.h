#pragma once
#include <chrono>
#include <deque>

#include "sound/ToneSink.h"

namespace sound {

// The console's tone queue, timed on the program's own clock: tones play one
// after the other, and at most two are pending (queued or sounding) at a time.
// It never sleeps; the caller waits until roomAt() before queueing.
class ToneQueue {
  public:
    using Clock = ToneSink::Clock;
    static constexpr int capacity = 2;

    explicit ToneQueue(ToneSink& sink) : sink_(sink) {}

    // When a tone can be queued: `now` if fewer than two are pending, else
    // the time the oldest pending tone ends.
    Clock::time_point roomAt(Clock::time_point now);
    // Queues a tone to start when the pending ones have ended.
    void queue(double frequency, double milliseconds, Clock::time_point now);
    // Drops the queue and silences the sink.
    void silence(Clock::time_point now);
    int pending(Clock::time_point now);

  private:
    void dropEnded(Clock::time_point now);

    ToneSink& sink_;
    std::deque<Clock::time_point> ends_;  // of the pending tones, in order
};

}  // namespace sound
