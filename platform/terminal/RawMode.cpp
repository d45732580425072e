#include "terminal/RawMode.h"

#include <cerrno>

namespace terminal {

namespace {
bool apply(int fd, const termios& settings) {
    // TCSANOW: nothing is pending that must drain first, and a terminal that
    // is not being read must not hold us up.
    while (tcsetattr(fd, TCSANOW, &settings) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}
}  // namespace

termios rawSettings(termios settings) {
    // Input.
    settings.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a break is not an interrupt
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter stays CR (0Dh) ...
    settings.c_iflag &= ~static_cast<tcflag_t>(INLCR);   // ... and keypad Enter under tmux stays LF
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNCR);   // CR is not dropped
    settings.c_iflag &= ~static_cast<tcflag_t>(INPCK);   // no parity checking
    settings.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // all 8 bits: UTF-8 input
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl-S and Ctrl-Q reach the program
    settings.c_iflag &= ~static_cast<tcflag_t>(IXOFF);   // and we send no flow control of our own
    // Output: bytes go out exactly as written (no LF to CR LF).
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Control: 8-bit characters, no parity.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    // Local.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);  // the program draws what it wants
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);         // keys arrive at once, not per line
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl-C, Ctrl-Z, Ctrl-\ arrive as bytes
    settings.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl-V and Ctrl-O too
    // read() never blocks: the program waits in poll().
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return settings;
}

bool RawMode::enter() {
    return apply(fd_, rawSettings(original_));
}

bool RawMode::leave() noexcept {
    return apply(fd_, original_);
}

}  // namespace terminal
