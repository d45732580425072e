#include "windows/ConsoleCells.h"

#include "pc/Cp437.h"

namespace windows {

ConsoleCell consoleCell(uint8_t character, uint8_t attribute, bool blinkHidden) {
    // Every CP437 glyph lies in the Basic Multilingual Plane: one UTF-16 unit.
    const auto glyph = static_cast<char16_t>(pc::cp437ToUnicode(character));
    const uint8_t background = attribute & 0x70;
    uint8_t foreground = attribute & 0x0F;
    if ((attribute & blinkBit) != 0 && blinkHidden) foreground = background >> 4;
    return ConsoleCell{glyph, static_cast<uint16_t>(background | foreground)};
}

}  // namespace windows
