#pragma once
#include <memory>

#include "pc/SoundChoice.h"
#include "sound/ToneSink.h"

namespace terminal {

using pc::SoundChoice;

// A session over SSH: the sound card is the far machine's, not the user's.
bool remoteSession();

// The sink for the choice, with `bell` where the bell is to ring.
std::unique_ptr<sound::ToneSink> toneSinkFor(SoundChoice choice, sound::ToneSink& bell);

}  // namespace terminal
