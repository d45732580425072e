#pragma once
// Helpers shared by the benchmarks: a scratch directory with the sample file.
#include "SampleCopy.h"
#include "pc/ScriptedPc.h"
#include "pc/TextVideo.h"

namespace bench {

// A fresh directory holding a copy of the bundled sample HALLFAME; removed on
// destruction. $XDG_STATE_HOME points into it from then on, so that the
// history of the programs run there is the benchmark's own.
class SampleDirectory : public testing_support::SampleCopy {
  public:
    SampleDirectory();
};

// The pilots of dir's file with every field at its limit: names of 22
// letters and spaces, the highest scores the screen offers, every flag and
// medal, and the last rank, theater and difficulty of the legends.
void fillEveryField(const SampleDirectory& dir);

// Runs the editor in dir on pc until the key script is used up.
void runEditorIn(const SampleDirectory& dir, pc::ScriptedPc& pc);

// Video memory showing the browse screen of the sample's first pilot.
pc::TextVideo browseScreenVideo();

}  // namespace bench
