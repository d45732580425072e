#pragma once
#include <stdexcept>
#include <string>

namespace cli {

// What the command line asks for.
enum class Mode { edit, list, import, history, restore, help, version };

// Where the beeps go, in the user's words (--sound); main hands the platform
// the sound that stands for it.
enum class Sound {
    automatic,  // auto: the sound card, unless the session is remote; the bell where it fails
    speaker,    // the sound card even in a remote session; the bell where it fails
    bell,       // the terminal bell only
    off,        // nothing
};

// Whose colours the screen takes (--colors); main hands the platform the
// choice that stands for it.
enum class Colours {
    automatic,  // auto: the PC's where the terminal says it takes 24-bit colour
    pc,         // the PC's exact palette, as 24-bit colours
    terminal,   // the terminal's own 16 colours
};

struct Options {
    Mode mode = Mode::edit;
    bool json = false;       // --list as JSON
    std::string importFile;  // --import
    int restoreVersion = 0;  // --restore: 1 is the newest version
    std::string directory;   // where HALLFAME lies; empty for the current directory
    // Settings of the editor itself follow here (one member per option).
    Sound sound = Sound::automatic;        // --sound
    Colours colours = Colours::automatic;  // --colors
};

// A command line that cannot be carried out; main says so and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the options with getopt_long: short options grouped (-hV), long ones
// abbreviated or with "=", "--" ends the options. Throws UsageError.
Options parseOptions(int argc, char* argv[]);

// The --help text, grouped under headings.
const char* helpText();

}  // namespace cli
