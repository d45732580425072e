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

// Runs the editor in dir on pc until the key script is used up.
void runEditorIn(const SampleDirectory& dir, pc::ScriptedPc& pc);

// Video memory showing the browse screen of the sample's first pilot.
pc::TextVideo browseScreenVideo();

}  // namespace bench
