/*
 * Plays the beep on a scripted machine and checks the sound events it recorded, in order.
 */
#include <gtest/gtest.h>

#include "fieldedit/SpeakerBeep.h"
#include "pc/ScriptedPc.h"

namespace {

using Event = pc::ScriptedPc::SoundEvent;

TEST(SpeakerBeepTest, TwoTonesWithoutAPauseThenOff) {
    pc::ScriptedPc pc;
    fieldedit::SpeakerBeep(pc);
    // Asserted, since the lines below index up to sounds[4].
    ASSERT_EQ(pc.sounds.size(), 5u);
    const Event::Kind kinds[] = {Event::On, Event::Wait, Event::On, Event::Wait, Event::Off};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(pc.sounds[i].kind, kinds[i]) << "event " << i;
    EXPECT_NEAR(pc.sounds[0].frequency, 896.5, 0.1);
    EXPECT_NEAR(pc.sounds[1].milliseconds, 33, 1);
    EXPECT_NEAR(pc.sounds[2].frequency, 751.8, 0.1);
    EXPECT_NEAR(pc.sounds[3].milliseconds, 47, 1);
    // The second On retunes a speaker that is still sounding, so both tones count as one run.
    EXPECT_EQ(pc.speakerRuns(), 1);
}

}  // namespace
