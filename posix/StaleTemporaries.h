#pragma once
#include <ctime>
#include <string_view>

namespace posix {

// Removes from the open folder directoryFd the temporaries of that prefix
// that a run stopped by SIGKILL or a power cut left (isStaleTemporary, their
// age against now), and nothing else; no link is followed. Reads the whole
// folder: never on a path the first frame waits for. A failure leaves them
// for the next time.
void removeStaleTemporaries(int directoryFd, std::string_view prefix, std::time_t now);
// The same, now being the clock's.
void removeStaleTemporaries(int directoryFd, std::string_view prefix);

}  // namespace posix
