/*
 * Measures the tones in sound samples and loads samples from WAV files. analyseTones cuts the
 * samples at stretches of exact zeros and passes each piece to analyseRun, which finds the zero
 * crossings, groups neighbouring half periods of like length and turns each long enough group into
 * a tone. describe prints the result as text; readWav decodes its numbers with little.
 */
#include "ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

// Half periods within this share of each other belong to one tone.
constexpr double sameTone = 0.04;
// Fewer half periods than this between two tones are the join between them.
constexpr std::size_t shortestTone = 3;

// Both first and last must index non-zero samples, as analyseTones ensures, and last is included.
// A run without a group of at least shortestTone half periods comes back with no tones.
HeardRun analyseRun(std::span<const int16_t> samples, std::size_t first, std::size_t last,
                    unsigned rate) {
    const double msPerSample = 1000.0 / rate;
    HeardRun run{first * msPerSample, (last + 1 - first) * msPerSample, {}, 0, 0, 0};
    run.edgeSample = std::max(std::abs(samples[first]), std::abs(samples[last]));
    // Crossings between successive non-zero samples of opposite sign, placed by
    // straight-line interpolation.
    std::vector<double> crossings;
    std::size_t previous = first;
    for (std::size_t i = first; i <= last; ++i) {
        run.peak = std::max(run.peak, std::abs(static_cast<int>(samples[i])));
        if (samples[i] == 0) continue;
        const double a = samples[previous];
        const double b = samples[i];
        // Neither a nor b is zero, so with opposite signs a - b cannot be zero either. With 300 at
        // index 10 and -100 at 11 the crossing is 10 + 300 / 400 = 10.75. For 5, 0, -5 it falls on
        // the zero, counted once.
        if ((a < 0) != (b < 0)) crossings.push_back(previous + (i - previous) * a / (a - b));
        previous = i;
    }
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // crossing indices [from, to]
    // With fewer than two crossings this stays the run's whole length.
    run.shortestHalfPeriod = run.lengthMs;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        const double half = crossings[i + 1] - crossings[i];
        run.shortestHalfPeriod = std::min(run.shortestHalfPeriod, half * msPerSample);
        if (!groups.empty()) {
            auto& [from, to] = groups.back();
            // The mean covers the whole group so far: at a mean of 10 samples the next half period
            // must lie between 9.6 and 10.4.
            const double mean = (crossings[to] - crossings[from]) / static_cast<double>(to - from);
            if (std::abs(half - mean) <= sameTone * mean) {
                to = i + 1;
                continue;
            }
        }
        groups.emplace_back(i, i + 1);
    }
    // Short groups go only after grouping, so they still split the tones around them, and
    // shortestHalfPeriod has already counted them.
    std::erase_if(groups, [](const auto& g) { return g.second - g.first < shortestTone; });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto [from, to] = groups[g];
        const double halves = static_cast<double>(to - from);
        // Two half periods make one cycle: 20 of them over 100 samples at 8000 Hz give 20 / 200 *
        // 8000 = 800 Hz.
        const double frequency = halves / (2 * (crossings[to] - crossings[from])) * rate;
        // A tone runs from the join with the one before to the join with the one after.
        const double start =
            g == 0 ? first : (crossings[groups[g - 1].second] + crossings[from]) / 2;
        // Neighbours share the midpoint of their join, so the tones cover the run without gap or
        // overlap.
        const double end = g + 1 == groups.size()
                               ? last + 1
                               : (crossings[to] + crossings[groups[g + 1].first]) / 2;
        run.tones.push_back({start * msPerSample, (end - start) * msPerSample, frequency});
    }
    return run;
}

uint32_t little(const char* bytes, int size) {
    uint32_t value = 0;
    // The cast keeps bytes above 127 from sign-extending into the higher bits.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}

}  // namespace

std::vector<HeardRun> analyseTones(std::span<const int16_t> samples, unsigned rate) {
    const std::size_t gap = rate / 1000;
    std::vector<HeardRun> runs;
    std::size_t i = 0;
    while (i < samples.size()) {
        while (i < samples.size() && samples[i] == 0) ++i;
        if (i == samples.size()) break;
        const std::size_t first = i;
        std::size_t last = i;
        std::size_t zeros = 0;
        for (; i < samples.size() && zeros < gap; ++i) {
            if (samples[i] == 0) {
                ++zeros;
            } else {
                zeros = 0;
                last = i;
            }
        }
        runs.push_back(analyseRun(samples, first, last, rate));
        // Goes back to the zeros just counted, which the skip loop passes again; they are not part
        // of the run's length.
        i = last + 1;
    }
    return runs;
}

std::optional<Wav> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as empty and ends here too.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    Wav wav{0, {}};
    bool format = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = little(bytes.data() + at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const char* fmt = bytes.data() + body;
            if (little(fmt, 2) != 1 || little(fmt + 2, 2) != 1 || little(fmt + 14, 2) != 16)
                return std::nullopt;  // not PCM, mono, 16 bits
            wav.rate = little(fmt + 4, 4);
            format = true;
        } else if (id == "data") {
            // A writer that did not finish leaves the length unset: take the rest.
            if (size == 0 || body + size > bytes.size()) size = bytes.size() - body;
            wav.samples.resize(size / 2);
            for (std::size_t s = 0; s < wav.samples.size(); ++s) {
                wav.samples[s] = static_cast<int16_t>(little(bytes.data() + body + 2 * s, 2));
            }
            // The first data chunk ends the walk, and it counts only if a format chunk came before
            // it.
            return format ? std::optional<Wav>(wav) : std::nullopt;
        }
        // Chunks are padded to an even length: a body of 5 bytes at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::string describe(const std::vector<HeardRun>& runs) {
    std::string out;
    char line[96];
    for (const auto& run : runs) {
        std::snprintf(line, sizeof line, "run at %.1f ms, %.1f ms, peak %d:\n", run.startMs,
                      run.lengthMs, run.peak);
        out += line;
        for (const auto& tone : run.tones) {
            std::snprintf(line, sizeof line, "  %.1f Hz from %.1f ms for %.1f ms\n", tone.frequency,
                          tone.startMs, tone.lengthMs);
            out += line;
        }
    }
    return out.empty() ? "silence\n" : out;
}

}  // namespace testing_support
