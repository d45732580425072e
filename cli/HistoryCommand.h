#pragma once
#include <ostream>
#include <string>

namespace cli {

// --history: the versions kept of HALLFAME in the current directory (named in
// messages with directory), newest first, each with its time and the pilots
// in which it differs from the file now. Throws Failure.
void showHistory(const std::string& directory, std::ostream& out);

// --restore: puts version number (1 the newest) back into HALLFAME, after
// keeping what the file holds now as a version; written in place through the
// one descriptor the file was checked on (or made anew, should it have gone),
// so that its owner, group and mode stay. Refuses, changing nothing, a version
// that does not exist, a file that is not a regular file (a link included),
// and a history that cannot keep the contents now. Throws Failure.
void restoreVersion(int number, const std::string& directory, std::ostream& out);

}  // namespace cli
