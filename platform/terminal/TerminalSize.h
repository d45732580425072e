/*
 * Holds a window size, by default the PC's whole text screen.
 */
#pragma once

#include "pc/TextVideo.h"

namespace terminal {

struct TerminalSize {
    // Columns stay first: smallestView is brace-initialised by position.
    int columns = pc::TextVideo::columns;
    int rows = pc::TextVideo::rows;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace terminal
