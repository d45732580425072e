/*
 * Feeds timed calls to a ToneQueue and a DirectSpeaker and checks what reaches the sink behind
 * them. Nothing here sleeps or reads a clock: the tests pass in the time of a call as an offset
 * from t0, so results are exact. RecordingSink keeps queued tones and directly driven sounds in
 * two lists and so serves both groups of tests. The speaker cases are tables of steps, built by
 * beep and join and played back in order by one parameterized test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Escaped.h"
#include "sound/DirectSpeaker.h"
#include "sound/ToneLength.h"
#include "sound/ToneQueue.h"

namespace {

using namespace std::chrono_literals;
using sound::ToneQueue;
using Clock = ToneQueue::Clock;

const Clock::time_point t0 = Clock::time_point{} + 1000s;

std::string offset(Clock::time_point at) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at - t0).count());
}

struct Played {
    double frequency;
    Clock::duration length;
    Clock::time_point start;
    bool startsRun;
};

class RecordingSink : public sound::ToneSink {
  public:
    void speakerOn(double frequency, Clock::time_point at) override {
        heard.push_back("on " + std::to_string(static_cast<int>(frequency)) + " at " + offset(at));
    }
    void speakerOff(Clock::time_point at) override { heard.push_back("off at " + offset(at)); }
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override {
        played.push_back({frequency, length, start, startsRun});
    }
    // Only counted: what is already in played stays there, so a test looks at back() for the tone
    // that came after.
    void silence(Clock::time_point) override { ++silenced; }

    std::vector<Played> played;
    std::vector<std::string> heard;  // the directly driven speaker's events
    int silenced = 0;
};

TEST(ToneQueueTest, TonesFollowEachOtherAndTwoMayPend) {
    RecordingSink sink;
    ToneQueue queue(sink);
    EXPECT_EQ(queue.roomAt(t0), t0);
    queue.queue(440, 100, t0);
    EXPECT_EQ(queue.roomAt(t0), t0) << "one pending leaves room";
    queue.queue(880, 50, t0 + 10ms);
    EXPECT_EQ(queue.roomAt(t0 + 20ms), t0 + 100ms) << "two pending: wait for the first to end";
    queue.queue(220, 30, t0 + 100ms);
    // The first tone is over by now; the second sounds until 150 and the third waits behind it, so
    // room comes at 150.
    EXPECT_EQ(queue.roomAt(t0 + 100ms), t0 + 150ms);

    ASSERT_EQ(sink.played.size(), 3u);
    EXPECT_EQ(sink.played[0].start, t0);
    EXPECT_EQ(sink.played[0].length, 100ms);
    EXPECT_TRUE(sink.played[0].startsRun);
    EXPECT_EQ(sink.played[1].start, t0 + 100ms) << "starts when the first ends";
    EXPECT_FALSE(sink.played[1].startsRun);
    EXPECT_EQ(sink.played[2].start, t0 + 150ms);
    EXPECT_FALSE(sink.played[2].startsRun);
    // The third tone runs from 150 to 180, and the instant of its end no longer belongs to it.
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
    // A tone that ends at 100 no longer pends at 100, so the queue counts as empty and a new run
    // begins, although the two tones touch.
    EXPECT_TRUE(sink.played[1].startsRun) << "queued exactly as the first ended";
    EXPECT_TRUE(sink.played[2].startsRun);
    EXPECT_EQ(sink.played[2].start, t0 + 250ms);
}

TEST(ToneQueueTest, SilenceDropsThePendingTones) {
    RecordingSink sink;
    ToneQueue queue(sink);
    queue.queue(440, 1000, t0);
    queue.queue(440, 1000, t0);
    queue.silence(t0);
    EXPECT_EQ(sink.silenced, 1);
    // Had the two tones stayed, room would come only at 1000, when the first ended.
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
    // Zero, negative and NaN give no length, fractions of a millisecond are kept, and lengths too
    // great for the duration type, such as 1e300, are capped at 24 hours.
    const Case cases[] = {
        {0, 0ms}, {-5, 0ms}, {NAN, 0ms}, {1.5, 1500us}, {INFINITY, 24h}, {1e300, 24h},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sound::toneLength(c.milliseconds), c.expected) << c.milliseconds;
    }
    RecordingSink sink;
    ToneQueue queue(sink);
    queue.queue(440, 0, t0);
    queue.queue(440, -1, t0);
    EXPECT_EQ(queue.pending(t0), 0) << "a tone of no length never blocks the queue";
}

// The directly driven speaker: what the sink hears, and when each busy wait
// ends, for beeps whose waits run their course or are cut short by keys.
struct SpeakerStep {
    char op;  // n: speaker on at `value` Hz, f: off, w: busy wait of `value` ms, r: reset
    int atMs;
    double value = 0;
    // Counted from t0 like atMs, not from the start of the wait: a 47 ms wait begun at 33 ends at
    // 80.
    int waitEndsAtMs = 0;  // for w
};

struct SpeakerCase {
    // Becomes part of the test's name, with characters other than letters and digits turned into
    // '_', so two cases must still differ after that.
    const char* name;
    std::vector<SpeakerStep> steps;
    std::vector<std::string> heard;
};

// One beep as SpeakerBeep drives it, starting at `at`; `cut` moves every step
// after the first to 1 ms after the one before, as when keys are waiting.
std::vector<SpeakerStep> beep(int at, bool cut, int waitOneEnds, int waitTwoEnds) {
    // For a beep at 0: uncut, the second tone comes at 33 and the end at 33 + 47 = 80; cut, they
    // come at 1 and 2.
    const int second = cut ? at + 1 : at + 33;
    const int third = cut ? at + 2 : at + 80;
    return {{'n', at, 896},
            {'w', at, 33, waitOneEnds},
            {'n', second, 751},
            {'w', second, 47, waitTwoEnds},
            {'f', third}};
}

std::vector<SpeakerStep> join(std::initializer_list<std::vector<SpeakerStep> > parts) {
    std::vector<SpeakerStep> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The heard lists follow the order of the sink's calls, not their times: after the reset, "off at
// 80" still stands before "on 896 at 11". With beeps at 0, 70 and 140, the third is absorbed
// although the first ended at 80, because the one absorbed at 70 would have sounded for 80 ms, to
// 150 at least; by 300 that time has passed.
const SpeakerCase speakerCases[] = {
    {"waits that run their course",
     beep(0, false, 33, 80),
     {"on 896 at 0", "on 751 at 33", "off at 80"}},
    {"waits cut short: the beep still lasts 33 + 47 ms",
     beep(0, true, 33, 80),
     {"on 896 at 0", "on 751 at 33", "off at 80"}},
    {"beeps while the first plays out are absorbed and take no time",
     join({beep(0, true, 33, 80), beep(3, true, 3, 4), beep(5, true, 5, 6)}),
     {"on 896 at 0", "on 751 at 33", "off at 80"}},
    {"absorbed beeps keep the speaker quiet as long as they would have sounded",
     join({beep(0, true, 33, 80), beep(70, true, 70, 71), beep(140, true, 140, 141),
           beep(300, false, 333, 380)}),
     {"on 896 at 0", "on 751 at 33", "off at 80", "on 896 at 300", "on 751 at 333", "off at 380"}},
    {"a wait that returns late moves nothing: the next change comes where it ended",
     {{'n', 0, 896}, {'w', 0, 33, 33}, {'n', 36, 751}, {'w', 36, 47, 80}, {'f', 84}},
     {"on 896 at 0", "on 751 at 33", "off at 80"}},
    {"two beeps in a row are both heard",
     join({beep(0, false, 33, 80), beep(80, false, 113, 160)}),
     {"on 896 at 0", "on 751 at 33", "off at 80", "on 896 at 80", "on 751 at 113", "off at 160"}},
    {"after a reset the next beep starts at once",
     join({beep(0, true, 33, 80), {{'r', 10}}, beep(11, false, 44, 91)}),
     {"on 896 at 0", "on 751 at 33", "off at 80", "on 896 at 11", "on 751 at 44", "off at 91"}},
    {"off without on", {{'f', 0}}, {}},
};

class DirectSpeakerTest : public testing::TestWithParam<SpeakerCase> {};

TEST_P(DirectSpeakerTest, HearsEachBeepInFullAndAbsorbsFloods) {
    RecordingSink sink;
    sound::DirectSpeaker speaker(sink);
    for (const auto& step : GetParam().steps) {
        const auto now = t0 + std::chrono::milliseconds(step.atMs);
        switch (step.op) {
            case 'n':
                speaker.on(step.value, now);
                break;
            case 'f':
                speaker.off(now);
                break;
            case 'w':
                // No time is spent waiting: waitEnds gives the time at which the wait is over,
                // which is compared at once, while the sounds are compared after the last step.
                EXPECT_EQ(offset(speaker.waitEnds(sound::toneLength(step.value), now)),
                          std::to_string(step.waitEndsAtMs))
                    << "wait of " << step.value << " ms at " << step.atMs;
                break;
            case 'r':
                speaker.reset(now);
                break;
        }
    }
    EXPECT_EQ(sink.heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectSpeakerTest, testing::ValuesIn(speakerCases),
                         testing_support::nameOfCase);

}  // namespace
