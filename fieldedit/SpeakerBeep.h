#pragma once
#include "pc/Pc.h"

namespace fieldedit {

// The short two-tone beep with which the field editor refuses a key.
void SpeakerBeep(pc::Pc& pc);

}  // namespace fieldedit
