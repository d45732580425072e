#pragma once
#include "screen/TextConsole.h"

namespace app {

// The rising run of short tones that tells the user a text was replaced:
// 1000 to 2000 Hz in steps of 100, back to back, queued on the console.
void CorrectionChirp(screen::TextConsole& console);

}  // namespace app
