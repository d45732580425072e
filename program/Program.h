#pragma once
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "failure/FatalError.h"
#include "program/HistoryKeeper.h"

namespace program {

// There is no screen for the editor to run on; the message begins "hofedit: ".
struct NoScreen : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A pilot that F1 wrote, for the line said after the run.
struct SavedPilot {
    int number = 0;
    std::string name;  // UTF-8, as --list shows it
    std::string time;  // local, "07:13"
};

// How a run of the editor ended, for the lines said after it.
struct EditorEnd {
    std::string reportLine;  // the report the editor showed last, if any
    bool reportOnScreen = false;
    std::optional<failure::FatalError> failure;  // what ended it in the report, with its cause
    bool hallOfFameMissing = false;
    std::string hallOfFamePath;  // the file as found
    // The file's size when opened and as the saves left it; -1 when it was not opened.
    long long sizeWhenOpened = -1;
    long long size = -1;
    std::vector<SavedPilot> saved;  // each pilot once, as last saved, in the order first saved
    std::string notice;             // what the PC says of itself once closed (a fallback it took)
    int signal = 0;                 // the signal that ended the run, 0 if none did
};

// What only the platform knows: its PC, and the steps around the commands
// that only it needs. main() makes one and hands it to runProgram.
class Platform {
  public:
    virtual ~Platform() = default;
    // Runs the editor (editOn, program/EditorRun.h) on the platform's PC, set up
    // as the options ask, and closes the PC, the screen restored, before it
    // returns. Throws NoScreen where there is no PC to run on.
    virtual EditorEnd runEditor(const cli::Options& options, HistoryKeeper& versions) = 0;
    // Ends the process as the signal a run ended with would have; called once
    // everything is said. Only a platform whose runs report signals needs it.
    virtual void endBySignal(int signal) { static_cast<void>(signal); }
    // Runs the import (or the restore); a platform whose signals would leave
    // the backup's or the history's temporary files behind removes them
    // around the call.
    virtual void runImport(const std::function<void()>& import) { import(); }
};

// The whole program: reads the command line, carries out --help, --version,
// --list, --import, --history or --restore, or runs the editor on the
// platform's PC, and says what is left to say. Returns the exit status.
int runProgram(int argc, char** argv, Platform& platform);

}  // namespace program
