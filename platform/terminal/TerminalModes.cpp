/*
 * Keeps set and undo strings as pairs, copied at push(), and joins them on demand: sets first to
 * last, undos last to first.
 */
#include "terminal/TerminalModes.h"

namespace terminal {

void TerminalModes::push(std::string_view set, std::string_view undo) {
    modes_.emplace_back(set, undo);
}

std::string TerminalModes::setSequence() const {
    std::string out;
    for (const auto& mode : modes_) out += mode.first;
    return out;
}

std::string TerminalModes::undoSequence() const {
    std::string out;
    for (auto mode = modes_.rbegin(); mode != modes_.rend(); ++mode) out += mode->second;
    return out;
}

}  // namespace terminal
