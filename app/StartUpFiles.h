#pragma once
#include <functional>
#include <optional>
#include <string>

namespace app {

// The two file steps of every start, shared by the editor and the scripting
// commands.

// The HALLFAME entry of the current directory, found without regard to case
// as the game's DOS did (a directory of that name counts too); none when absent.
std::optional<std::string> findHallOfFame();

// Copies the file to HALLFAME.BAK, or over an existing backup whose name
// differs only in case. Returns false when the copy failed.
bool backUpHallOfFame(const std::string& hallOfFamePath);
// The same in two steps: the file is opened now and copied when the step
// returned is run (on any thread, once).
std::function<bool()> backUpHallOfFameLater(const std::string& hallOfFamePath);

}  // namespace app
