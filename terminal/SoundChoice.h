#pragma once
#include <memory>

#include "sound/ToneSink.h"

namespace terminal {

// Where the speaker's sounds go.
enum class SoundChoice {
    automatic,  // the sound card, unless the session is remote; the bell where it fails
    speaker,    // the sound card even in a remote session; the bell where it fails
    bell,       // the terminal bell only
    off,        // nothing
};

// A session over SSH: the sound card is the far machine's, not the user's.
bool remoteSession();

// The sink for the choice, with `bell` where the bell is to ring.
std::unique_ptr<sound::ToneSink> toneSinkFor(SoundChoice choice, sound::ToneSink& bell);

}  // namespace terminal
