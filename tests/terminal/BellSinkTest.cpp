#include <gtest/gtest.h>

#include <chrono>

#include "Escaped.h"
#include "terminal/BellSink.h"

namespace {

using namespace std::chrono_literals;
using terminal::BellSink;

const sound::ToneSink::Clock::time_point t0 = sound::ToneSink::Clock::time_point{} + 1000s;

// One bell per beep: the speaker coming on, or a run of queued tones starting.
struct BellCase {
    const char* name;
    const char* steps;  // n: speaker on, f: speaker off, r: tone starting a run, t: tone in a run,
                        // s: silence
    int bells;
};
const BellCase bellCases[] = {
    {"two-tone beep", "nnf", 1},         {"two beeps", "nfnf", 2},
    {"speaker left on", "nnn", 1},       {"silence ends the speaker's beep", "nsn", 2},
    {"a run of queued tones", "rtt", 1}, {"two runs", "rtrt", 2},
    {"beep during a run", "rnftt", 2},   {"off without on", "ff", 0},
};

class BellSinkTest : public testing::TestWithParam<BellCase> {};

TEST_P(BellSinkTest, RingsOncePerBeep) {
    int bells = 0;
    BellSink sink([&] { ++bells; });
    for (const char* step = GetParam().steps; *step != '\0'; ++step) {
        switch (*step) {
            case 'n':
                sink.speakerOn(440, t0);
                break;
            case 'f':
                sink.speakerOff(t0);
                break;
            case 'r':
                sink.tone(440, 10ms, t0, true);
                break;
            case 't':
                sink.tone(440, 10ms, t0, false);
                break;
            case 's':
                sink.silence(t0);
                break;
        }
    }
    EXPECT_EQ(bells, GetParam().bells) << GetParam().steps;
}

INSTANTIATE_TEST_SUITE_P(Cases, BellSinkTest, testing::ValuesIn(bellCases),
                         testing_support::nameOfCase);

}  // namespace
