#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/PilotValues.h"

namespace cli {

// One pilot of an import document: only the values it gives.
struct PilotChange {
    int number = 0;
    std::optional<std::string> name;  // UTF-8
    std::string nameCp437;            // the same name in the PC's set, when given
    std::array<std::optional<int64_t>, app::PilotForm::fieldCount - 1> numbers;
    // Where its object is, as a refusal names it: "line 3, column 2: pilot 2 (item 1)".
    std::string place;
};

// A listing of the eight pilots takes about 3 kB; a document far larger is
// not one, and is refused before it is read further.
inline constexpr std::size_t documentSizeLimit = 1024 * 1024;

// Reads a JSON array of pilot objects as --list --json writes them; any
// subset of the keys but "number" may be left out. The whole text is read,
// in one pass and in time linear in its length, and only the listing's two
// levels are ever entered. Throws Failure naming documentName, the line and
// column, and where it is inside the array the pilot by the number its object
// gives and by its place ("pilot 2 (item 1): total_score: ..."): text that is
// not JSON (a NUL byte included) or goes on after the array, an unknown or
// repeated key, a pilot number twice or outside 1-8, a name that is not 22 PC
// characters or fewer, a value that is not a whole number or that no field
// can show. A value quoted in a message is cut short.
std::vector<PilotChange> parsePilots(std::string_view jsonText, const std::string& documentName);

// The document at path ("-": standard input), read before the program moves
// to DIRECTORY, so that a relative path means what the user meant. Reads at
// most documentSizeLimit + 1 bytes: one more is a refusal (Failure).
std::string readDocument(const std::string& path);
// How messages name that document.
std::string documentName(const std::string& path);

}  // namespace cli
