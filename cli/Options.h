#pragma once
#include <stdexcept>
#include <string>

#include "pc/ColourChoice.h"
#include "pc/SoundChoice.h"

namespace cli {

// What the command line asks for.
enum class Mode { edit, list, import, history, restore, help, version };

struct Options {
    Mode mode = Mode::edit;
    bool json = false;       // --list as JSON
    std::string importFile;  // --import
    int restoreVersion = 0;  // --restore: 1 is the newest version
    std::string directory;   // where HALLFAME lies; empty for the current directory
    // Settings of the editor itself follow here (one member per option).
    pc::SoundChoice sound = pc::SoundChoice::automatic;  // --sound, taken by the platform as it is
    pc::ColourChoice colours = pc::ColourChoice::automatic;  // --colors, likewise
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
