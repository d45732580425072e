#pragma once
#include <string>

namespace cli {

// Makes directory the current one, so that everything after works as if the
// program had been started there. A part of it that is missing as spelled is
// found without regard to case, as HALLFAME is. Throws Failure, naming the directory and
// the reason (the system's code in its words, as dos::errorText gives them),
// when it is missing, not a directory or cannot be listed.
void enterDirectory(const std::string& directory);

// The current directory as an absolute path, for messages.
std::string currentDirectory();

// The path a message shows for name inside directory: the directory as it
// was typed (none when empty), joined to the name as the system writes a path
// (a slash; on Windows a backslash, and none after a drive alone, "C:").
std::string joinedPath(const std::string& directory, const std::string& name);

// The directory a DIRECTORY argument stands for: on Windows a file named
// HALLFAME (in any case), as dropped on the program, stands for its folder;
// anything else, and everything elsewhere, for itself.
std::string directoryNamedBy(const std::string& argument);

}  // namespace cli
