#include "pc/TextVideo.h"

namespace pc {

TextVideo::TextVideo() {
    // The screen DOS leaves behind: blanks in light grey on black.
    for (std::size_t i = 0; i < memory.size(); i += 2) {
        memory[i] = ' ';
        memory[i + 1] = 0x07;
    }
}

bool TextVideo::cursorVisible() const {
    const int start = cursorShape >> 8;
    const int end = cursorShape & 0xFF;
    // Bit 5 of the start line turns the cursor off; so does a start below the end.
    return (start & 0x20) == 0 && start <= end;
}

}  // namespace pc
