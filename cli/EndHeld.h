#pragma once
#include <memory>

namespace cli {

// While it lives, what would end the program from outside (the termination
// signals; Ctrl+C and Ctrl+Break on the Windows console) waits, and ends it
// once the object goes: for a run of writes that must be whole or not at
// all. Each platform defines it (cli/PosixEndHeld.cpp, windows/Win32EndHeld.cpp).
class EndHeld {
  public:
    EndHeld();
    ~EndHeld();
    EndHeld(const EndHeld&) = delete;
    EndHeld& operator=(const EndHeld&) = delete;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace cli
