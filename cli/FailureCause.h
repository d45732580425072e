#pragma once
#include <string>

#include "failure/FatalError.h"

namespace cli {

// The cause of a failure on the hall of fame in plain words, naming the
// file as shown ("'HALLFAME' is a directory, not the game's file"); empty
// where the program does not know it.
std::string causeOf(const failure::FatalError& error, const std::string& shown);
// The same, followed by what the editor's run came to and what the player
// can do next.
std::string causeAndRemedy(const failure::FatalError& error, const std::string& shown);

}  // namespace cli
