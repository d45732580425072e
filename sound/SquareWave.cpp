#include "sound/SquareWave.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/Rounding.h"

namespace sound {

namespace {

constexpr int64_t never = std::numeric_limits<int64_t>::max();
constexpr int64_t nanosPerSecond = 1'000'000'000;

// The integral of a square wave of period 1 (+1 for the first half, -1 for
// the second) from 0 to phase: a triangle, 0 at every whole period.
double squareIntegral(double phase) {
    const double within = phase - std::floor(phase);
    return within < 0.5 ? within : 1 - within;
}

}  // namespace

int64_t SquareWave::sampleAt(Clock::time_point at) const {
    const int64_t nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at - origin_).count();
    // Rounded up, exactly, so that changes at the same time meet at the same sample.
    const int64_t scaled = nanos * static_cast<int64_t>(rate_);
    return scaled >= 0 ? (scaled + nanosPerSecond - 1) / nanosPerSecond : scaled / nanosPerSecond;
}

SquareWave::Clock::time_point SquareWave::timeOf(int64_t sample) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::nanoseconds(sample * nanosPerSecond / rate_));
}

bool SquareWave::audible(double frequency) const {
    return frequency > 0 && frequency < highestFrequency && frequency < rate_ / 2.0;
}

int64_t SquareWave::soundEnd(const ToneSchedule& schedule) const {
    const auto& pending = schedule.pending();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // The last of the changes at one time decides.
        if (i + 1 < pending.size() && pending[i + 1].at == pending[i].at) continue;
        if (!audible(pending[i].frequency)) return sampleAt(pending[i].at);
    }
    return never;
}

void SquareWave::render(ToneSchedule& schedule, std::span<int16_t> samples) {
    const double rampSamples = std::max(1.0, rate_ * std::chrono::duration<double>(ramp).count());
    const double peak = level * std::numeric_limits<int16_t>::max();
    int64_t end = soundEnd(schedule);
    for (int16_t& sample : samples) {
        bool changed = false;
        while (!schedule.pending().empty() && sampleAt(schedule.pending().front().at) <= next_) {
            schedule.takeNext();
            changed = true;
        }
        if (changed) {
            const bool wasSounding = audible(frequency_);
            frequency_ = schedule.current();
            if (audible(frequency_) && !wasSounding) {
                soundStart_ = next_;
                phase_ = 0;
            }
            end = soundEnd(schedule);
        }
        if (!audible(frequency_)) {
            sample = 0;
            ++next_;
            continue;
        }
        const double step = frequency_ / rate_;
        // The wave's mean over the sample's span: edges fall between samples.
        const double value = (squareIntegral(phase_ + step) - squareIntegral(phase_)) / step;
        phase_ += step;
        phase_ -= std::floor(phase_);
        const double rising = static_cast<double>(next_ - soundStart_ + 1) / rampSamples;
        const double falling = end == never ? 1.0 : static_cast<double>(end - next_) / rampSamples;
        const double gain = std::clamp(std::min(rising, falling), 0.0, 1.0);
        sample = static_cast<int16_t>(roundHalfAway(peak * gain * value));
        ++next_;
    }
}

}  // namespace sound
