/*
 * Opens a pseudo-terminal with openpty and hands both ends over as posix::FileDescriptor objects.
 */
#include "PseudoTerminalPair.h"

#include <pty.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testing_support {

PseudoTerminalPair openPseudoTerminal(int columns, int rows) {
    winsize size{};
    // The window size fields are unsigned short, so sizes beyond its range would wrap.
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    return {posix::FileDescriptor(master), posix::FileDescriptor(slave)};
}

}  // namespace testing_support
