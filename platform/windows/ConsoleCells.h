#pragma once
#include <chrono>
#include <cstdint>

namespace windows {

// One cell of the console's screen buffer (CHAR_INFO): a UTF-16 character
// and an attribute word whose low byte has the PC's colour bits.
struct ConsoleCell {
    char16_t glyph = u' ';
    uint16_t attribute = 0;
    friend constexpr bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The PC's attribute bit 7, with the adapter's blink enabled (as it starts).
inline constexpr uint8_t blinkBit = 0x80;
// Half of the adapter's blink cycle: a blinking character shows for this
// long, then is hidden for as long.
inline constexpr std::chrono::milliseconds blinkHalfCycle{267};

// The cell that shows a character of video memory: its CP437 glyph, its
// colours, and bit 7 as the PC shows it. The console has no blink, so a
// blinking cell is drawn in two phases: its character in the foreground
// colour, then hidden in the background colour. The background never brightens.
ConsoleCell consoleCell(uint8_t character, uint8_t attribute, bool blinkHidden);

}  // namespace windows
