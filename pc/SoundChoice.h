#pragma once

namespace pc {

// Where the speaker's beeps go, as the user chose (--sound); each platform
// takes it as it is and plays the tones as near to it as it can.
enum class SoundChoice {
    automatic,  // the sound device, unless the session is remote; the bell where it fails
    speaker,    // the sound device even in a remote session; the bell where it fails
    bell,       // the terminal's or the console's bell only
    off,        // nothing
};

}  // namespace pc
