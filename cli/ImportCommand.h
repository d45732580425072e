#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/VersionKeeper.h"
#include "cli/ImportDocument.h"
#include "cli/PilotValues.h"

namespace cli {

// --import: writes the pilots of the document into HALLFAME in the current
// directory (named in messages with directory). Everything is checked first;
// then the backup is made as at every start, and each pilot whose values
// differ is written with the bytes the edit form's F1 gives for the same
// texts. Corrections go to err, one line each. versions is told to keep the
// file before the backup and after the writes. Throws Failure.
void importPilots(const std::string& jsonText, const std::string& documentName,
                  const std::string& directory, std::ostream& err,
                  app::VersionKeeper& versions = app::VersionKeeper::none());

}  // namespace cli
