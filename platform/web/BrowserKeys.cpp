/*
 * Translates browser key events and composed text into the codes a PC BIOS would store. browserKey
 * finds the physical key in a table, then takes one of two routes: a typed character goes to
 * pc::typedKey, while shortcuts and named keys go to pc::pcKey with a column chosen from the
 * modifiers. typedTextKeys splits text into characters and sends each through browserKey as a
 * press without a position. Nothing is remembered between calls.
 */
#include "web/BrowserKeys.h"

#include <iterator>

#include "pc/Cp437.h"
#include "pc/TypedKey.h"

namespace web {

namespace {

using pc::Key;

// KeyboardEvent.code of each PC key, in the order of Key.
struct CodeRow {
    Key key;
    std::string_view code;
};

constexpr CodeRow codes[] = {
    {Key::Esc, "Escape"},
    {Key::Digit1, "Digit1"},
    {Key::Digit2, "Digit2"},
    {Key::Digit3, "Digit3"},
    {Key::Digit4, "Digit4"},
    {Key::Digit5, "Digit5"},
    {Key::Digit6, "Digit6"},
    {Key::Digit7, "Digit7"},
    {Key::Digit8, "Digit8"},
    {Key::Digit9, "Digit9"},
    {Key::Digit0, "Digit0"},
    {Key::Minus, "Minus"},
    {Key::Equals, "Equal"},
    {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},
    {Key::Q, "KeyQ"},
    {Key::W, "KeyW"},
    {Key::E, "KeyE"},
    {Key::R, "KeyR"},
    {Key::T, "KeyT"},
    {Key::Y, "KeyY"},
    {Key::U, "KeyU"},
    {Key::I, "KeyI"},
    {Key::O, "KeyO"},
    {Key::P, "KeyP"},
    {Key::LeftBracket, "BracketLeft"},
    {Key::RightBracket, "BracketRight"},
    {Key::Enter, "Enter"},
    {Key::A, "KeyA"},
    {Key::S, "KeyS"},
    {Key::D, "KeyD"},
    {Key::F, "KeyF"},
    {Key::G, "KeyG"},
    {Key::H, "KeyH"},
    {Key::J, "KeyJ"},
    {Key::K, "KeyK"},
    {Key::L, "KeyL"},
    {Key::Semicolon, "Semicolon"},
    {Key::Apostrophe, "Quote"},
    {Key::Grave, "Backquote"},
    {Key::Backslash, "Backslash"},
    {Key::Z, "KeyZ"},
    {Key::X, "KeyX"},
    {Key::C, "KeyC"},
    {Key::V, "KeyV"},
    {Key::B, "KeyB"},
    {Key::N, "KeyN"},
    {Key::M, "KeyM"},
    {Key::Comma, "Comma"},
    {Key::Period, "Period"},
    {Key::Slash, "Slash"},
    {Key::Space, "Space"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::Home, "Home"},
    {Key::Up, "ArrowUp"},
    {Key::PageUp, "PageUp"},
    {Key::Left, "ArrowLeft"},
    {Key::Right, "ArrowRight"},
    {Key::End, "End"},
    {Key::Down, "ArrowDown"},
    {Key::PageDown, "PageDown"},
    {Key::Insert, "Insert"},
    {Key::Delete, "Delete"},
    {Key::Keypad0, "Numpad0"},
    {Key::Keypad1, "Numpad1"},
    {Key::Keypad2, "Numpad2"},
    {Key::Keypad3, "Numpad3"},
    {Key::Keypad4, "Numpad4"},
    {Key::Keypad5, "Numpad5"},
    {Key::Keypad6, "Numpad6"},
    {Key::Keypad7, "Numpad7"},
    {Key::Keypad8, "Numpad8"},
    {Key::Keypad9, "Numpad9"},
    {Key::KeypadPeriod, "NumpadDecimal"},
    {Key::KeypadEnter, "NumpadEnter"},
    {Key::KeypadPlus, "NumpadAdd"},
    {Key::KeypadMinus, "NumpadSubtract"},
    {Key::KeypadStar, "NumpadMultiply"},
    {Key::KeypadSlash, "NumpadDivide"},
};

constexpr bool codesInKeyOrder() {
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        if (static_cast<std::size_t>(codes[i].key) != i) return false;
    }
    return true;
}
// Catches a missing or extra row as long as KeypadSlash is the last Key; a key added after it
// needs this line changed too.
static_assert(std::size(codes) == static_cast<std::size_t>(Key::KeypadSlash) + 1);
static_assert(codesInKeyOrder(), "rows must follow the order of Key");

bool isKeypadDigitOrPeriod(Key key) {
    return (key >= Key::Keypad0 && key <= Key::Keypad9) || key == Key::KeypadPeriod;
}

// NumLock is left out, as browserKey applies it to the keypad itself.
pc::HeldKeys heldOf(const KeyEvent& event) {
    return {.shift = event.shift, .ctrl = event.ctrl, .alt = event.alt, .altGraph = event.altGraph};
}

// Whether .key is one character rather than the name of a key ("Enter", "Dead").
// Malformed text (a lone surrogate) is a character, one the PC lacks.
bool isOneCharacter(std::string_view key) {
    if (key.empty()) return false;
    // "é" decodes to 2 of its 2 bytes and passes; "Enter" decodes to 1 of 5 and counts as a name.
    const pc::Utf8Character first = pc::decodeUtf8(key);
    return first.length == key.size() || !first.codePoint;
}

}  // namespace

std::optional<pc::Key> keyForCode(std::string_view code) {
    for (const CodeRow& row : codes) {
        if (row.code == code) return row.key;
    }
    return std::nullopt;
}

std::optional<pc::BiosKey> browserKey(const KeyEvent& event) {
    std::optional<Key> key = keyForCode(event.code);
    const pc::HeldKeys held = heldOf(event);
    const bool typing = isOneCharacter(event.key);
    // Malformed text stands for a character the PC lacks.
    const auto character = typing ? pc::decodeUtf8(event.key).codePoint : std::nullopt;
    if (typing && !held.commandKeys()) {
        // Returning here keeps malformed text from falling back to the key at that position.
        if (!character) return std::nullopt;
        return pc::typedKey(*character, key, held.bits());
    }
    if (character) {
        // With command keys held, the user's layout wins over the position: on a French keyboard,
        // Ctrl with the key at "KeyQ" types "a" and becomes Key::A. If the character gives no
        // letter key, the position's key stays.
        if (auto letter = pc::letterKey(*character)) key = letter;
    }
    if (!key) return std::nullopt;
    // A dead key has a known position, so without this test it would be stored as the key found
    // there.
    if (event.key == "Dead") return std::nullopt;
    pc::Modifiers column = held.column();
    // With NumLock off the keypad digits are cursor keys, as Shift makes them with it on.
    if (isKeypadDigitOrPeriod(*key) && !event.numLock) column.shift = !column.shift;
    auto result = pc::pcKey(*key, column);
    // Reports the modifiers really held, not the flipped column: Numpad7 with NumLock off and no
    // Shift is looked up as shifted, yet held carries no Shift.
    if (result) result->held = held.bits();
    return result;
}

std::vector<pc::BiosKey> typedTextKeys(std::string_view utf8) {
    std::vector<pc::BiosKey> keys;
    while (!utf8.empty()) {
        // The loop advances by this length, so it has to be at least 1 for malformed bytes as
        // well.
        const std::size_t length = pc::decodeUtf8(utf8).length;
        // With no modifiers and no position, the character alone decides the key.
        const auto key = browserKey({.code = "", .key = utf8.substr(0, length)});
        utf8.remove_prefix(length);
        if (key) {
            keys.push_back(*key);
        } else {
            // Keeps one key per character: "a€" gives the key for "a", then Ctrl-C. The result is
            // used unchecked, so the key table must have a code for Ctrl-C.
            auto refused = pc::pcKey(Key::C, {.ctrl = true});
            refused->held = pc::shift::ctrl;
            keys.push_back(*refused);
        }
    }
    return keys;
}

}  // namespace web
