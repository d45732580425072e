#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native/NativePc.h"
#include "sound/SilentSink.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A platform that tells what the wait asked of it, in order. A key arrives
// with the sleep numbered keyAtSleep; a sleep of up to a second is slept.
class ToldPc final : public native::NativePc {
  public:
    ToldPc() { soundThrough(sink_); }

    std::vector<std::string> told;
    std::vector<std::optional<std::chrono::milliseconds>> sleeps;
    std::optional<Clock::time_point> wake;
    bool mayWakeItself = true;
    mutable int wakesAsked = 0;
    int keyAtSleep = 1;

    bool standardInputIsConsole() const override { return true; }
    bool standardOutputIsConsole() const override { return true; }

  protected:
    friend class native::NativePc;
    void waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) override {
        waitIn(*this, deadline, untilKey);
    }
    void writeRedirectedOutput(std::string_view) override {}
    void takeInput(bool looking) override {
        told.push_back(looking ? "look" : "input");
        if (keyArrived_) bufferKey(pc::BiosKey{0x1E, 'a', 0});
        keyArrived_ = false;
    }
    void flushFrame() override { told.push_back("frame"); }
    std::optional<Clock::time_point> nextWake(Clock::time_point) const override {
        ++wakesAsked;
        return wake;
    }
    bool mayWake() const { return mayWakeItself; }
    void sleepUpTo(std::optional<std::chrono::milliseconds> longest) override {
        told.push_back("sleep");
        sleeps.push_back(longest);
        if (static_cast<int>(sleeps.size()) == keyAtSleep) {
            keyArrived_ = true;
        } else if (longest && *longest <= 1s) {
            std::this_thread::sleep_for(*longest);
        }
    }

  private:
    sound::SilentSink sink_;
    bool keyArrived_ = false;
};

using Told = std::vector<std::string>;

// Waiting for a key: input, the frame, then sleep with no limit; the key
// that the sleep ends on is returned before another frame.
TEST(NativePcTest, AKeyEndsTheWaitBeforeTheNextFrame) {
    ToldPc pc;
    EXPECT_EQ(pc.readKey(true).character, 'a');
    EXPECT_EQ(pc.told, (Told{"input", "frame", "sleep", "input"}));
    ASSERT_EQ(pc.sleeps.size(), 1u);
    EXPECT_EQ(pc.sleeps[0], std::nullopt);
}

// A key already typed ends a look without any wait.
TEST(NativePcTest, ALookTakesInputOnly) {
    ToldPc pc;
    EXPECT_EQ(pc.checkKey(true), std::nullopt);
    EXPECT_EQ(pc.told, (Told{"look"}));
}

// No one sleep lasts beyond a day, however far off the wake.
TEST(NativePcTest, OneSleepLastsADayAtMost) {
    ToldPc pc;
    pc.wake = Clock::now() + 48h;
    pc.readKey(true);
    ASSERT_EQ(pc.sleeps.size(), 1u);
    EXPECT_EQ(pc.sleeps[0], std::chrono::milliseconds(24h));
}

// The sleep ends at the earlier of the deadline and the platform's own wake,
// and the pause not before its deadline.
TEST(NativePcTest, SleepsUntilTheEarlierOfTheDeadlineAndTheWake) {
    struct Case {
        const char* name;
        std::optional<Clock::duration> wake;  // from the start
        std::chrono::milliseconds longestSleep;
    };
    const Case cases[] = {
        {"no wake: the pause", std::nullopt, 40ms},
        {"a wake before the pause's end", 10ms, 10ms},
        {"a wake after it", 1h, 40ms},
    };
    for (const Case& c : cases) {
        ToldPc pc;
        pc.keyAtSleep = 0;
        const auto start = Clock::now();
        if (c.wake) pc.wake = start + *c.wake;
        pc.pause(40);
        EXPECT_GE(Clock::now() - start, 40ms) << c.name;
        ASSERT_FALSE(pc.sleeps.empty()) << c.name;
        EXPECT_LE(pc.sleeps[0], c.longestSleep) << c.name;
        EXPECT_GT(pc.sleeps[0], c.longestSleep / 2) << c.name;  // a sleep, not a spin
        EXPECT_EQ(pc.told.back(), "frame") << c.name;
    }
}

// A pause of nothing (or of no number) shows the frame and sleeps not at all.
TEST(NativePcTest, APauseOfNothingShowsTheFrameOnly) {
    for (const double length : {0.0, -5.0, std::nan("")}) {
        ToldPc pc;
        pc.pause(length);
        EXPECT_EQ(pc.told, (Told{"input", "frame"})) << length;
    }
}

// A beep's busy wait ends on a key, and does not begin while keys wait.
TEST(NativePcTest, ABusyWaitEndsOnAKey) {
    ToldPc pc;
    pc.speakerOn(440);
    pc.busyWait(60'000);
    EXPECT_EQ(pc.told, (Told{"input", "frame", "sleep", "input"}));
    pc.told.clear();
    pc.busyWait(60'000);
    EXPECT_TRUE(pc.told.empty());
    pc.speakerOff();
}

// A platform that says it will not wake itself is not asked when: a wait
// for a key sleeps without limit, and a wait with a deadline still ends there.
TEST(NativePcTest, APlatformThatCannotWakeIsNotAskedWhen) {
    ToldPc pc;
    pc.mayWakeItself = false;
    pc.wake = Clock::now() + 10ms;  // would limit the sleep, were it asked
    EXPECT_EQ(pc.readKey(true).character, 'a');
    EXPECT_EQ(pc.told, (Told{"input", "frame", "sleep", "input"}));
    ASSERT_EQ(pc.sleeps.size(), 1u);
    EXPECT_EQ(pc.sleeps[0], std::nullopt);
    EXPECT_EQ(pc.wakesAsked, 0);

    ToldPc paused;
    paused.mayWakeItself = false;
    paused.keyAtSleep = 0;
    paused.pause(20);
    ASSERT_FALSE(paused.sleeps.empty());
    ASSERT_TRUE(paused.sleeps[0]);
    EXPECT_LE(*paused.sleeps[0], 20ms);
}

}  // namespace
