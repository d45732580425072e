/*
 * Holds just the end times of tones: a new one starts at the last end still ahead, or now if there
 * is none, and goes straight to the sink.
 */
#include "sound/ToneQueue.h"

#include "sound/ToneLength.h"

namespace sound {

void ToneQueue::dropEnded(Clock::time_point now) {
    while (!ends_.empty() && ends_.front() <= now) ends_.pop_front();
}

int ToneQueue::pending(Clock::time_point now) {
    dropEnded(now);
    return static_cast<int>(ends_.size());
}

ToneQueue::Clock::time_point ToneQueue::roomAt(Clock::time_point now) {
    dropEnded(now);
    if (static_cast<int>(ends_.size()) < capacity) return now;
    // With ends at 100 and 250 this is 100; with a third at 400 it is 250, as two must end first.
    return ends_[ends_.size() - capacity];
}

void ToneQueue::queue(double frequency, double milliseconds, Clock::time_point now) {
    dropEnded(now);
    const bool startsRun = ends_.empty();
    const Clock::time_point start = startsRun ? now : ends_.back();
    const Clock::duration length = toneLength(milliseconds);
    // A zero-length tone never pends.
    if (length > Clock::duration::zero()) ends_.push_back(start + length);
    sink_.tone(frequency, length, start, startsRun);
}

void ToneQueue::silence(Clock::time_point now) {
    ends_.clear();
    sink_.silence(now);
}

}  // namespace sound
