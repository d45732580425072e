#pragma once
#include "pc/Pc.h"
#include "program/HistoryKeeper.h"
#include "program/Program.h"

namespace program {

// The editor's run on a PC, for a platform's runEditor. Each save is noted in
// end as it is made, so that a run a signal ends still says what it saved.
void editOn(pc::Pc& pc, HistoryKeeper& versions, EditorEnd& end);
EditorEnd editOn(pc::Pc& pc, HistoryKeeper& versions);

}  // namespace program
