/*
 * Keeps changes sorted as they are inserted, so that they are taken from the front in time order
 * and silence() can cut from the back.
 */
#include "sound/ToneSchedule.h"

#include <algorithm>

namespace sound {

void ToneSchedule::set(Clock::time_point at, double frequency) {
    // After every change at the same time: the later call wins.
    const auto after =
        std::upper_bound(pending_.begin(), pending_.end(), at,
                         [](Clock::time_point t, const Change& c) { return t < c.at; });
    // Negative and not-a-number frequencies become 0, the value quiet() tests for.
    pending_.insert(after, Change{at, frequency > 0 ? frequency : 0});
}

void ToneSchedule::tone(double frequency, Clock::time_point start, Clock::duration length) {
    if (length <= Clock::duration::zero()) return;
    set(start, frequency);
    set(start + length, 0);
}

// Changes exactly at `at` stay, but the 0 goes in after them and wins.
void ToneSchedule::silence(Clock::time_point at) {
    while (!pending_.empty() && pending_.back().at > at) pending_.pop_back();
    set(at, 0);
}

void ToneSchedule::takeNext() {
    if (pending_.empty()) return;
    current_ = pending_.front().frequency;
    pending_.pop_front();
}

bool ToneSchedule::quiet() const {
    return current_ == 0 && std::all_of(pending_.begin(), pending_.end(),
                                        [](const Change& c) { return c.frequency == 0; });
}

}  // namespace sound
