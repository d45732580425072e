#pragma once
#include <cstdint>
#include <optional>

#include "pc/BiosKey.h"

namespace windows {

// A key press as the console's input record reports it (KEY_EVENT_RECORD):
// the scan code of the PC keyboard, the virtual-key code, the character it
// types on the user's layout (UTF-16) and the control-key state.
struct ConsoleKeyEvent {
    uint16_t scan = 0;
    uint16_t virtualKey = 0;
    char16_t character = 0;
    uint32_t controlState = 0;
};

// The control-key state's bits, as the console documents them.
namespace control {
inline constexpr uint32_t rightAlt = 0x0001;
inline constexpr uint32_t leftAlt = 0x0002;
inline constexpr uint32_t rightCtrl = 0x0004;
inline constexpr uint32_t leftCtrl = 0x0008;
inline constexpr uint32_t shift = 0x0010;
inline constexpr uint32_t numLock = 0x0020;
inline constexpr uint32_t scrollLock = 0x0040;
inline constexpr uint32_t capsLock = 0x0080;
inline constexpr uint32_t enhancedKey = 0x0100;
}  // namespace control

// The code the enhanced BIOS service stores for a key press, with the
// modifiers held, or none where the PC would store no key (a modifier alone,
// a character outside the PC's character set, a combination without a BIOS
// code). The keys themselves come from the key table in pc/.
std::optional<pc::BiosKey> consoleKey(const ConsoleKeyEvent& event);

// The keys the console's control handler hands over: with processed input
// off, a console may still report Ctrl-C and always reports Ctrl-Break that way.
pc::BiosKey ctrlCKey();
pc::BiosKey ctrlBreakKey();

}  // namespace windows
