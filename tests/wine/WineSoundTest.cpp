// The speaker's beep from hofedit.exe through Wine's sound driver, which
// plays into ALSA's file plugin: the WAV holds the beep's two tones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "RecordBytes.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "ToneAnalysis.h"
#include "WineRun.h"

namespace {

using namespace std::chrono_literals;
using testing_support::shellQuote;

const double beepHigh = 1193182.0 / 1331;  // 896.5 Hz
const double beepLow = 1193182.0 / 1587;   // 751.8 Hz

TEST(WineSoundTest, ARefusedKeyBeepsThroughTheSoundDevice) {
    testing_support::TempDir dir;
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    testing_support::writeBytes(dir.file("HALLFAME"),
                                testing_support::readBytes(testing_support::sampleFile()));
    ASSERT_EQ(chown(dir.file("HALLFAME").c_str(), 65534, 65534), 0);
    const std::string config = dir.file("asound.conf");
    std::ofstream(config) << "pcm.!default { type file slave.pcm { type null } file "
                          << shellQuote(dir.file("sound.wav")) << " format wav }\n";
    const std::string run = wine::command(wine::exe, config);
    ASSERT_FALSE(run.empty());
    testing_support::TmuxSession session(dir.path());
    session.command(run + " --sound=speaker 2>err.txt; echo \"exit-status=$?\"");
    ASSERT_TRUE(session.waitFor("Tomas Vrell")) << session.screenText();
    session.keys({"e"});
    ASSERT_TRUE(session.waitFor("F1 - Save Pilot")) << session.screenText();
    // Ctrl-C is refused in the name field. The device opens on the first
    // beep, which may sound as nothing while it does: the second one counts.
    for (int beep = 0; beep < 2; ++beep) {
        session.keys({"C-c"});
        std::this_thread::sleep_for(1s);
    }
    session.keys({"Escape"});
    ASSERT_TRUE(session.waitFor("SPACEBAR - Next Pilot")) << session.screenText();
    session.keys({"Escape"});
    ASSERT_TRUE(session.waitFor("exit-status=0")) << session.screenText();

    const auto wav = testing_support::readWav(dir.file("sound.wav"));
    ASSERT_TRUE(wav.has_value()) << "no WAV written";
    const auto runs = testing_support::analyseTones(wav->samples, wav->rate);
    ASSERT_FALSE(runs.empty()) << testing_support::describe(runs);
    const auto& last = runs.back();
    ASSERT_EQ(last.tones.size(), 2u) << testing_support::describe(runs);
    EXPECT_NEAR(last.tones[0].frequency, beepHigh, beepHigh * 0.01);
    EXPECT_NEAR(last.tones[1].frequency, beepLow, beepLow * 0.01);
    EXPECT_LT(last.peak, 32767 / 4) << "a moderate level";
}

}  // namespace
