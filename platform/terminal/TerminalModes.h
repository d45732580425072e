#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace terminal {

// The terminal modes the program changes, each recorded with the sequence
// that undoes it, so that leaving puts them back in reverse order.
class TerminalModes {
  public:
    // `set` changes a mode (it may be empty when the change is made later, by
    // the renderer); `undo` puts it back.
    void push(std::string_view set, std::string_view undo);
    // Every change in order: to enter, or to enter again after a stop.
    std::string setSequence() const;
    // Every undo in reverse order.
    std::string undoSequence() const;

  private:
    std::vector<std::pair<std::string, std::string>> modes_;
};

}  // namespace terminal
