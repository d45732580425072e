#pragma once
#include <functional>
#include <optional>
#include <string>

#include "dos/FileIdentity.h"

namespace app {

// The two file steps of every start, shared by the editor and the scripting
// commands.

// The HALLFAME entry of the current directory, found without regard to case
// as the game's DOS did (a directory of that name counts too); none when absent.
std::optional<std::string> findHallOfFame();

// Copies the file to HALLFAME.BAK, or over an existing backup whose name
// differs only in case. Returns false when the copy failed, or when the name
// leads to another file than the one expected (the one locked).
bool backUpHallOfFame(const std::string& hallOfFamePath,
                      std::optional<dos::FileIdentity> expected = std::nullopt);
// The same in two steps: the file is opened now and copied when the step
// returned is run (on any thread, once).
std::function<bool()> backUpHallOfFameLater(
    const std::string& hallOfFamePath, std::optional<dos::FileIdentity> expected = std::nullopt);

}  // namespace app
