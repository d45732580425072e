#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/PilotValues.h"

namespace cli {

// One pilot of an import document: only the values it gives.
struct PilotChange {
    int number = 0;
    std::optional<std::string> name;  // UTF-8
    std::string nameCp437;            // the same name in the PC's set, when given
    std::array<std::optional<int64_t>, app::PilotForm::fieldCount - 1> numbers;
};

// Reads a JSON array of pilot objects as --list --json writes them; any
// subset of the keys but "number" may be left out. Throws Failure naming
// documentName and the place: invalid JSON, an unknown or repeated key, a
// pilot number twice or outside 1-8, a name that is not 22 PC characters or
// fewer, a value that is not a whole number.
std::vector<PilotChange> parsePilots(const std::string& jsonText, const std::string& documentName);

// The document at path ("-": standard input), read before the program moves
// to DIRECTORY, so that a relative path means what the user meant.
std::string readDocument(const std::string& path);
// How messages name that document.
std::string documentName(const std::string& path);

// --import: writes the pilots of the document into HALLFAME in the current
// directory (named in messages with directory). Everything is checked first;
// then the backup is made as at every start, and each pilot whose values
// differ is written with the bytes the edit form's F1 gives for the same
// texts. Corrections go to err, one line each. Throws Failure.
void importPilots(const std::string& jsonText, const std::string& documentName,
                  const std::string& directory, std::ostream& err);

}  // namespace cli
