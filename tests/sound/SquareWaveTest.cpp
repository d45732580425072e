/*
 * Checks that the synthesiser turns a schedule of tones into samples that sound as scheduled. Each
 * case is a script of operations that fill a ToneSchedule and may render in between, as happens
 * when sound is played while the program runs. The samples are then analysed back into runs of
 * tones and compared with the expected frequencies, lengths, level and edges. Script times are
 * milliseconds after a shared start, and the wave has to be rendered in rising time order because
 * it keeps its own position.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Escaped.h"
#include "ToneAnalysis.h"
#include "sound/SquareWave.h"

namespace {

using namespace std::chrono_literals;
using sound::SquareWave;
using sound::ToneSchedule;
using Clock = ToneSchedule::Clock;

constexpr unsigned rate = 48000;
// Well away from the clock's zero, so clock times and sample positions are different numbers and
// must be converted.
const Clock::time_point t0 = Clock::time_point{} + 5000s;

// Goes through floating-point milliseconds because tone starts such as 14.835 ms are not whole;
// the cast drops what is finer than a clock tick.
Clock::time_point at(double ms) {
    return t0 + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double, std::milli>(ms));
}

// One thing done to the schedule, or rendering up to a time, as the feeder
// does a period at a time while the program goes on.
struct Op {
    char kind;  // n: speaker on, f: speaker off, t: tone, s: silence, r: render up to atMs
    double atMs;
    // Read for 'n' and 't' only, and the length for 't' only; a tone switched on with 'n' lasts
    // until the next change.
    double frequency = 0;
    double lengthMs = 0;
};

struct ExpectedTone {
    double frequency;
    double lengthMs;
};

// A run is a stretch of sound without silence inside; its tones follow each other directly, so the
// start and the lengths fix everything.
struct ExpectedRun {
    double startMs;
    std::vector<ExpectedTone> tones;
};

struct SynthesisCase {
    const char* name;
    std::vector<Op> ops;
    std::vector<ExpectedRun> runs;
};

// The PC timer runs at 1193182 Hz and the speaker sounds at that rate divided by a whole number.
const double beepHigh = 1193182.0 / 1331;  // 896.5 Hz
const double beepLow = 1193182.0 / 1587;   // 751.8 Hz
// A length of 0.27 ticks at 18.2 ticks a second, in milliseconds: about 14.835.
const double chirpTone = 0.27 * 1000 / 18.2;

std::vector<Op> beepAt(double start) {
    // The second 'n' changes the pitch without switching off, so this is one run of 33 ms and 47
    // ms.
    return {{'n', start, beepHigh}, {'n', start + 33, beepLow}, {'f', start + 80}};
}

// The tone queue's chirp: eleven tones from 1000 to 2000 Hz, each where the last ended.
std::vector<Op> chirpAt(double start) {
    // Start times are worked out from i, not summed up, so rounding does not pile up. The last
    // tone ends at 11 * 14.835, about 163.2 ms.
    std::vector<Op> ops;
    for (int i = 0; i < 11; ++i)
        ops.push_back({'t', start + i * chirpTone, 1000.0 + 100 * i, chirpTone});
    return ops;
}

std::vector<ExpectedTone> chirpTones() {
    std::vector<ExpectedTone> tones;
    for (int i = 0; i < 11; ++i) tones.push_back({1000.0 + 100 * i, chirpTone});
    return tones;
}

std::vector<Op> operator+(std::vector<Op> a, const std::vector<Op>& b) {
    // Appends in order, which matters because the operations are carried out as listed and not
    // sorted by time.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ExpectedTone> operator+(std::vector<ExpectedTone> a,
                                    const std::vector<ExpectedTone>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rendering to 28 ms before the silence at 30 shows that a tone already begun can still be cut. In
// the beep played live, each change comes after the time rendered so far. A zero-length tone must
// neither sound nor split its neighbours. 25000 Hz lies above 24000, half the sample rate.
const SynthesisCase synthesisCases[] = {
    {"the refusal beep", beepAt(2), {{2, {{beepHigh, 33}, {beepLow, 47}}}}},
    {"the correction chirp", chirpAt(0), {{0, chirpTones()}}},
    {"two chirps back to back",
     chirpAt(0) + chirpAt(11 * chirpTone),
     {{0, chirpTones() + chirpTones()}}},
    {"a tone cut short by silence",
     {{'t', 0, 1000, 100}, {'r', 28}, {'s', 30}},
     {{0, {{1000, 30}}}}},
    {"a zero-length tone sounds not at all", {{'t', 5, 1500, 0}}, {}},
    {"a zero-length tone between two tones leaves no gap",
     {{'t', 0, 1200, 20}, {'t', 20, 1500, 0}, {'t', 20, 1800, 20}},
     {{0, {{1200, 20}, {1800, 20}}}}},
    {"a beep rendered while it is being played",
     {{'r', 1}, {'n', 1, beepHigh}, {'r', 20}, {'n', 34, beepLow}, {'r', 70}, {'f', 81}},
     {{1, {{beepHigh, 33}, {beepLow, 47}}}}},
    {"two beeps apart are two runs",
     beepAt(0) + beepAt(150),
     {{0, {{beepHigh, 33}, {beepLow, 47}}}, {150, {{beepHigh, 33}, {beepLow, 47}}}}},
    {"a tone beyond hearing is silence", {{'t', 0, 25000, 30}}, {}},
};

// GoogleTest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const SynthesisCase& c, std::ostream* os) {
    *os << c.name;
}

class SquareWaveTest : public testing::TestWithParam<SynthesisCase> {};

TEST_P(SquareWaveTest, SamplesSoundAsTheSchedule) {
    const SynthesisCase& c = GetParam();
    ToneSchedule schedule;
    SquareWave wave(rate, t0);
    std::vector<int16_t> samples;
    // As the feeder does: everything up to a time, in pieces of at most 5 ms.
    const auto renderTo = [&](double ms) {
        // 48000 / 200 is 240 samples, which last 5 ms.
        constexpr int64_t period = rate / 200;
        while (wave.position() < at(ms)) {
            // The last piece is shortened to end at the wanted time. Rendering further would pass
            // the moment at which the script's next change is made.
            const int64_t count =
                std::min(period, wave.sampleAt(at(ms)) - wave.sampleAt(wave.position()));
            std::vector<int16_t> chunk(static_cast<std::size_t>(count));
            wave.render(schedule, chunk);
            samples.insert(samples.end(), chunk.begin(), chunk.end());
        }
    };
    double lastMs = 0;
    for (const Op& op : c.ops) {
        // Keeps the latest end, not the last operation's time, since a tone goes on after the
        // operation that queued it.
        lastMs = std::max(lastMs, op.atMs + op.lengthMs);
        switch (op.kind) {
            case 'n':
                schedule.set(at(op.atMs), op.frequency);
                break;
            case 'f':
                // Frequency 0 is how the speaker is switched off.
                schedule.set(at(op.atMs), 0);
                break;
            case 't':
                schedule.tone(op.frequency, at(op.atMs),
                              std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double, std::milli>(op.lengthMs)));
                break;
            case 's':
                schedule.silence(at(op.atMs));
                break;
            case 'r':
                renderTo(op.atMs);
                break;
        }
    }
    // The extra 50 ms lets the last tone finish and leaves silence behind it, so the schedule must
    // have nothing left to play.
    renderTo(lastMs + 50);
    EXPECT_TRUE(schedule.quiet());

    const auto runs = testing_support::analyseTones(samples, rate);
    const std::string heard = testing_support::describe(runs);
    // Stops the test on a mismatch, since the loop below uses one index for both lists; the check
    // on the tone counts does the same for the inner loop.
    ASSERT_EQ(runs.size(), c.runs.size()) << heard;
    // The share of the 16-bit range that a full-level wave reaches; the checks below allow one
    // step of rounding either way.
    const int peak = static_cast<int>(SquareWave::level * std::numeric_limits<int16_t>::max());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto& run = runs[r];
        const auto& expected = c.runs[r];
        SCOPED_TRACE("run " + std::to_string(r) + "\n" + heard);
        EXPECT_NEAR(run.startMs, expected.startMs, 0.1);
        ASSERT_EQ(run.tones.size(), expected.tones.size());
        double length = 0;
        double highest = 0;
        for (std::size_t t = 0; t < run.tones.size(); ++t) {
            EXPECT_NEAR(run.tones[t].frequency, expected.tones[t].frequency,
                        expected.tones[t].frequency * 0.002)
                << "tone " << t;
            // Wider than the 0.1 ms for the whole run: 0.7 ms is just over half a period of the
            // lowest tone here, 0.665 ms at 751.8 Hz.
            EXPECT_NEAR(run.tones[t].lengthMs, expected.tones[t].lengthMs, 0.7) << "tone " << t;
            length += expected.tones[t].lengthMs;
            // The highest tone has the shortest half period, 500 / f in ms. For the chirp's 2000
            // Hz that is 0.25 ms, so nothing below 0.2375 ms may appear in the run.
            highest = std::max(highest, expected.tones[t].frequency);
        }
        EXPECT_NEAR(run.lengthMs, length, 0.1) << "gap-free: the tones fill the run";
        EXPECT_LE(run.peak, peak + 1);
        EXPECT_GE(run.peak, peak - 1);
        EXPECT_LE(run.edgeSample, peak / 8) << "a ramp from and to silence, no click";
        // A phase jump where the frequency changes would leave a shorter half period.
        EXPECT_GE(run.shortestHalfPeriod, 0.95 * 500 / highest);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SquareWaveTest, testing::ValuesIn(synthesisCases),
                         testing_support::nameOfCase);

// Away from silence there is no ramp: the level holds right up to a change of tone.
TEST(SquareWaveTest, NoRampBetweenTonesThatFollowEachOther) {
    ToneSchedule schedule;
    SquareWave wave(rate, t0);
    // Both tones are queued before rendering, so the wave can know at the join that sound goes on.
    schedule.tone(1000, at(0), 20ms);
    schedule.tone(1500, at(20), 20ms);
    std::vector<int16_t> samples(rate / 1000 * 50);
    wave.render(schedule, samples);
    const int peak = static_cast<int>(SquareWave::level * std::numeric_limits<int16_t>::max());
    // Sample 960, where the first tone ends and the second begins.
    const std::size_t join = rate / 1000 * 20;
    int around = 0;
    // Thirty samples on either side are more than a half period of each tone, 24 samples at 1000
    // Hz and 16 at 1500 Hz. A fade around the join would keep this short stretch below full level.
    for (std::size_t i = join - 30; i < join + 30; ++i)
        around = std::max(around, std::abs(samples[i]));
    EXPECT_GE(around, peak - 1);
}

}  // namespace
