#pragma once
#include <array>
#include <ostream>
#include <string>

#include "cli/PilotValues.h"

namespace cli {

using Pilots = std::array<PilotValues, pilotCount>;

// The pilots as a table with a header line, columns aligned; names in the character set `codeset`.
void writeTable(const Pilots& pilots, const std::string& codeset, std::ostream& out);
// The pilots as a JSON array of one object per pilot, keys in field order.
void writeJson(const Pilots& pilots, std::ostream& out);

// --list: reads HALLFAME in the current directory (named in messages with
// directory) and prints it; writes nothing to disk. Throws Failure.
void listPilots(const std::string& directory, bool json, std::ostream& out);

}  // namespace cli
