#pragma once
#include <cstdint>

namespace pc {

// Scan codes the program acts on by name (US layout; hex as the BIOS tables
// give them). The keyboard as a whole is the table in KeyTable.cpp.
namespace scan {
inline constexpr uint8_t ctrlBreak = 0x00;  // with character 0
inline constexpr uint8_t esc = 0x01;
inline constexpr uint8_t backspace = 0x0E;
inline constexpr uint8_t tab = 0x0F;
inline constexpr uint8_t enter = 0x1C;
inline constexpr uint8_t c = 0x2E;
inline constexpr uint8_t slash = 0x35;
inline constexpr uint8_t f1 = 0x3B;
// The keypad, which the grey cursor keys share: 7 Home to . Del.
inline constexpr uint8_t home = 0x47;
inline constexpr uint8_t up = 0x48;
inline constexpr uint8_t pageUp = 0x49;
inline constexpr uint8_t left = 0x4B;
inline constexpr uint8_t right = 0x4D;
inline constexpr uint8_t end = 0x4F;
inline constexpr uint8_t down = 0x50;
inline constexpr uint8_t pageDown = 0x51;
inline constexpr uint8_t ins = 0x52;
inline constexpr uint8_t del = 0x53;
inline constexpr uint8_t firstKeypad = home;
inline constexpr uint8_t lastKeypad = del;
inline constexpr uint8_t ctrlLeft = 0x73;
inline constexpr uint8_t ctrlRight = 0x74;
inline constexpr uint8_t ctrlEnd = 0x75;
inline constexpr uint8_t ctrlHome = 0x77;
// The highest scan code the standard read-key service reports.
inline constexpr uint8_t lastStandard = 0x84;
// Keypad Enter and keypad / (enhanced service only).
inline constexpr uint8_t greyKeypad = 0xE0;
}  // namespace scan

// The character code that marks a grey cursor key (enhanced service only).
inline constexpr uint8_t greyKeyMarker = 0xE0;

}  // namespace pc
