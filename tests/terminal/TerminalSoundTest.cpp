/*
 * Checks, without making a sound, when queued tones start and how often a bell rings. The
 * ToneQueue cases hand the current time to each call as an offset from one fixed instant, then
 * read what reached a sink that records tones instead of playing them. The bell cases turn a
 * string of letters into calls on a BellSink and count how often its callback runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Escaped.h"
#include "terminal/BellSink.h"
#include "terminal/ToneQueue.h"

namespace {

using namespace std::chrono_literals;
using terminal::BellSink;
using terminal::ToneQueue;
using Clock = ToneQueue::Clock;

struct Played {
    double frequency;
    Clock::duration length;
    Clock::time_point start;
    bool startsRun;
};

class RecordingSink : public terminal::ToneSink {
  public:
    // Speaker calls are dropped, as the queue's tests look only at tones and silences.
    void speakerOn(double) override {}
    void speakerOff() override {}
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override {
        played.push_back({frequency, length, start, startsRun});
    }
    void silence() override { ++silenced; }

    std::vector<Played> played;
    int silenced = 0;
};

// A fixed instant away from the clock's zero. Nothing here reads the real clock, so a slow machine
// can't change a result.
const Clock::time_point t0 = Clock::time_point{} + 1000s;

TEST(ToneQueueTest, TonesFollowEachOtherAndTwoMayPend) {
    RecordingSink sink;
    ToneQueue queue(sink);
    EXPECT_EQ(queue.roomAt(t0), t0);
    queue.queue(440, 100, t0);
    EXPECT_EQ(queue.roomAt(t0), t0) << "one pending leaves room";
    queue.queue(880, 50, t0 + 10ms);
    // The first tone ends at 100 ms and the second at 150 ms, so a third has to wait 80 ms more.
    EXPECT_EQ(queue.roomAt(t0 + 20ms), t0 + 100ms) << "two pending: wait for the first to end";
    // Queued at 100 ms but started at 150 ms, when the second tone ends. It lasts 30 ms, which is
    // why one tone is pending at 179 ms and none at 180 ms.
    queue.queue(220, 30, t0 + 100ms);
    EXPECT_EQ(queue.roomAt(t0 + 100ms), t0 + 150ms);

    ASSERT_EQ(sink.played.size(), 3u);
    EXPECT_EQ(sink.played[0].start, t0);
    EXPECT_EQ(sink.played[0].length, 100ms);
    EXPECT_TRUE(sink.played[0].startsRun);
    EXPECT_EQ(sink.played[1].start, t0 + 100ms) << "starts when the first ends";
    EXPECT_FALSE(sink.played[1].startsRun);
    EXPECT_EQ(sink.played[2].start, t0 + 150ms);
    EXPECT_FALSE(sink.played[2].startsRun);
    EXPECT_EQ(queue.pending(t0 + 179ms), 1);
    EXPECT_EQ(queue.pending(t0 + 180ms), 0);
}

TEST(ToneQueueTest, AToneAfterTheQueueRanDryStartsARun) {
    RecordingSink sink;
    ToneQueue queue(sink);
    queue.queue(440, 100, t0);
    queue.queue(440, 100, t0 + 100ms);  // the first has just ended: the second still follows on
    queue.queue(440, 100, t0 + 250ms);  // a gap of 50 ms
    ASSERT_EQ(sink.played.size(), 3u);
    EXPECT_TRUE(sink.played[0].startsRun);
    // The end of a tone is exclusive: at 100 ms the first no longer counts as pending, so even
    // without a gap the next one starts a run.
    EXPECT_TRUE(sink.played[1].startsRun) << "queued exactly as the first ended";
    EXPECT_TRUE(sink.played[2].startsRun);
    EXPECT_EQ(sink.played[2].start, t0 + 250ms);
}

TEST(ToneQueueTest, SilenceDropsThePendingTones) {
    RecordingSink sink;
    ToneQueue queue(sink);
    queue.queue(440, 1000, t0);
    queue.queue(440, 1000, t0);
    queue.silence();
    EXPECT_EQ(sink.silenced, 1);
    // Without the silence the answer would be 1000 ms, the end of the first tone.
    EXPECT_EQ(queue.roomAt(t0 + 1ms), t0 + 1ms);
    queue.queue(660, 10, t0 + 1ms);
    EXPECT_TRUE(sink.played.back().startsRun);
    EXPECT_EQ(sink.played.back().start, t0 + 1ms);
}

TEST(ToneQueueTest, LengthsThatAreNoLength) {
    struct Case {
        double milliseconds;
        Clock::duration expected;
    };
    // Negative lengths and NaN count as 0, and fractions are kept. Huge and infinite ones stop at
    // 24 hours, because converting a double that doesn't fit an integer is undefined.
    const Case cases[] = {
        {0, 0ms}, {-5, 0ms}, {NAN, 0ms}, {1.5, 1500us}, {INFINITY, 24h}, {1e300, 24h},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToneQueue::lengthOf(c.milliseconds), c.expected) << c.milliseconds;
    }
    RecordingSink sink;
    ToneQueue queue(sink);
    queue.queue(440, 0, t0);
    queue.queue(440, -1, t0);
    EXPECT_EQ(queue.pending(t0), 0) << "a tone of no length never blocks the queue";
}

// One bell per beep: the speaker coming on, or a run of queued tones starting.
struct BellCase {
    const char* name;
    const char* steps;  // n: speaker on, f: speaker off, r: tone starting a run, t: tone in a run,
                        // s: silence
    int bells;
};
// In "nnf" the second n finds the speaker already on and adds no bell. In "rnftt" the run and the
// speaker ring once each, and the later tones of the run add nothing.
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
        // A letter without a case here does nothing, so a mistyped row shows up only through its
        // count.
        switch (*step) {
            case 'n':
                sink.speakerOn(440);
                break;
            case 'f':
                sink.speakerOff();
                break;
            case 'r':
                sink.tone(440, 10ms, t0, true);
                break;
            case 't':
                sink.tone(440, 10ms, t0, false);
                break;
            case 's':
                sink.silence();
                break;
        }
    }
    EXPECT_EQ(bells, GetParam().bells) << GetParam().steps;
}

INSTANTIATE_TEST_SUITE_P(Cases, BellSinkTest, testing::ValuesIn(bellCases),
                         testing_support::nameOfCase);

}  // namespace
