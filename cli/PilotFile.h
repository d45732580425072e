#pragma once
#include <array>
#include <string>

#include "app/PilotRecord.h"
#include "cli/PilotValues.h"

namespace cli {

// HALLFAME in the current directory, read without changing anything.
struct HallOfFameContents {
    std::string path;   // the entry as found, relative to the current directory
    std::string shown;  // how messages name it: with the DIRECTORY the user gave
    std::array<app::PilotRecord, pilotCount> records;
};

// Throws Failure, naming the file and the reason, when it is missing or
// cannot be read. Bytes beyond the end of a short file read as 0, as in the editor.
HallOfFameContents readHallOfFame(const std::string& directory);

// A file name as messages show it: inside directory unless that is empty.
std::string shownPath(const std::string& directory, const std::string& name);

}  // namespace cli
