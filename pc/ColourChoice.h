#pragma once

namespace pc {

// Whose colours the screen is drawn in, as the user chose (--colors); a
// platform that can show only the PC's takes it and shows those.
enum class ColourChoice {
    automatic,  // the PC's where the terminal says it takes 24-bit colour, else the terminal's
    pc,         // the PC's exact palette, as 24-bit colours
    terminal,   // the terminal's own 16 colours
};

}  // namespace pc
