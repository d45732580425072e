#pragma once
// Sound as a listener measures it: runs of sound between silences, and the
// tones in each run, from the samples alone (zero crossings).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

struct HeardTone {
    double startMs;
    double lengthMs;
    double frequency;
};

struct HeardRun {
    double startMs;
    double lengthMs;
    std::vector<HeardTone> tones;
    int peak;                   // largest sample magnitude
    int edgeSample;             // the larger magnitude of the run's first and last sample
    double shortestHalfPeriod;  // in ms: a phase jump shows as one shorter than any tone's
};

// Runs are separated by at least a millisecond of exact silence (samples of 0).
std::vector<HeardRun> analyseTones(std::span<const int16_t> samples, unsigned rate);

// Mono 16-bit samples of a WAV file, with its rate; none if it is no such file.
struct Wav {
    unsigned rate;
    std::vector<int16_t> samples;
};
std::optional<Wav> readWav(const std::string& path);

// Runs, one a line, for failure messages.
std::string describe(const std::vector<HeardRun>& runs);

}  // namespace testing_support
