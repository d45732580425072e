/*
 * Opens a pseudo-terminal with its window size already set, so a program started on it finds the
 * right size from the beginning.
 */
#include "PseudoTerminalPair.h"

#include <gtest/gtest.h>
#include <pty.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

PseudoTerminalPair openPseudoTerminal(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        // Marks the test as failed without ending it, so the caller still gets a result.
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return {};
    }
    return {posix::FileDescriptor(master), posix::FileDescriptor(slave)};
}

}  // namespace testing_support
