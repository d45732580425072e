#pragma once
#include <termios.h>

namespace terminal {

// The settings of a terminal in raw mode, made from the user's own: keys
// arrive byte by byte, unechoed and unchanged, and output goes out as written.
termios rawSettings(termios settings);

// Switches a terminal between the user's settings and raw mode.
class RawMode {
  public:
    RawMode(int fd, const termios& original) : fd_(fd), original_(original) {}
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // Both return false when the terminal refused the settings.
    bool enter();
    bool leave() noexcept;
    const termios& original() const { return original_; }

  private:
    int fd_;
    termios original_;
};

}  // namespace terminal
