#pragma once
#include <cstdint>

#include "screen/TextConsole.h"

namespace app {

// A foreground and background colour as the console takes them.
struct ColorPair {
    int16_t foreground;
    int16_t background;
};

// The screen's colours, all on blue but the one that marks editing.
inline constexpr ColorPair headingColors{14, 1};  // rulers and headings, yellow
inline constexpr ColorPair labelColors{7, 1};     // labels and legends, grey
inline constexpr ColorPair valueColors{15, 1};    // the pilot's texts, white
inline constexpr ColorPair editColors{1, 7};      // the edit footer and the field being edited

inline void setColors(screen::TextConsole& console, ColorPair colors) {
    console.setColor(colors.foreground, colors.background);
}

}  // namespace app
