#pragma once
#include "posix/FileDescriptor.h"

namespace testing_support {

// Both ends of a new pseudo-terminal of the given size; throws
// std::runtime_error when none can be opened.
struct PseudoTerminalPair {
    posix::FileDescriptor master;
    posix::FileDescriptor slave;
};
PseudoTerminalPair openPseudoTerminal(int columns = 80, int rows = 25);

}  // namespace testing_support
