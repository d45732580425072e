#pragma once
#include "posix/FileDescriptor.h"

namespace testing_support {

// Both ends of a new pseudo-terminal of the given size; empty descriptors
// (and a test failure) when none could be opened.
struct PseudoTerminalPair {
    posix::FileDescriptor master;
    posix::FileDescriptor slave;
};
PseudoTerminalPair openPseudoTerminal(int columns = 80, int rows = 25);

}  // namespace testing_support
