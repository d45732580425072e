#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "pc/BiosKey.h"
#include "pc/KeyTable.h"

namespace web {

// A key press as the page reports it: the physical key (KeyboardEvent.code),
// what it types or names on the user's layout (KeyboardEvent.key, UTF-8) and
// the modifiers held.
struct KeyEvent {
    std::string_view code;  // "KeyA", "ArrowLeft", "Numpad7"; empty when unknown
    std::string_view key;   // "a", "é", "ArrowLeft", "Dead"
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false;  // AltGr: Ctrl and Alt, if reported, are part of typing
    bool numLock = true;
};

// The PC key at a physical key position (US layout), or none for keys the
// BIOS tables do not know (modifiers, locks, Meta, media keys).
std::optional<pc::Key> keyForCode(std::string_view code);

// The code the enhanced BIOS service stores for a key press, or none when the
// PC would store no key (a modifier alone, a dead key, a character outside the
// PC's character set, a combination without a BIOS code).
std::optional<pc::BiosKey> browserKey(const KeyEvent& event);

// Text that arrives whole rather than as key presses (an input method's or a
// dead key's composed text): each character as the key that types it, and
// each that the PC cannot type as Ctrl-C, the key the field editor refuses
// with a beep (the browse screen ignores it).
std::vector<pc::BiosKey> typedTextKeys(std::string_view utf8);

}  // namespace web
