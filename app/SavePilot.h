#pragma once
#include "app/EditorState.h"

namespace app {

// Turns the thirteen form texts back into the current record and writes it
// at the current pilot's position. A text that does not convert ends the
// program (failure::FatalError) before anything is written.
void SavePilot(EditorState& state);

}  // namespace app
