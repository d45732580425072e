#pragma once
#include <string>
#include <vector>

#include "terminal/TerminalSize.h"

// What a terminal too small for the screen shows in its place.
namespace terminal {

// The notice for a window of `size`, smaller than `least`; lines are
// separated by \n. Each brevity up to the last says less than the one
// before, for a window too small for it; Esc is told of at every one.
inline constexpr int briefestNotice = 2;
std::string tooSmallNotice(TerminalSize size, TerminalSize least, int brevity = 0);

// The notice's lines as `size` shows them: wrapped to its width, as brief
// as its height needs.
std::vector<std::string> noticeLines(TerminalSize size, TerminalSize least);

}  // namespace terminal
