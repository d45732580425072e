#include "web/BrowserKeys.h"

#include <iterator>

#include "pc/Cp437.h"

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
static_assert(std::size(codes) == static_cast<std::size_t>(Key::KeypadSlash) + 1);
static_assert(codesInKeyOrder(), "rows must follow the order of Key");

bool isKeypadDigitOrPeriod(Key key) {
    return (key >= Key::Keypad0 && key <= Key::Keypad9) || key == Key::KeypadPeriod;
}

// AltGr is the right Alt key: some systems also report Ctrl with it.
uint8_t heldBits(const KeyEvent& event) {
    uint8_t held = 0;
    if (event.shift) held |= pc::shift::leftShift;
    if (event.ctrl && !event.altGraph) held |= pc::shift::ctrl;
    if (event.alt || event.altGraph) held |= pc::shift::alt;
    return held;
}

// Whether .key is one character rather than the name of a key ("Enter", "Dead").
// Malformed text (a lone surrogate) is a character, one the PC lacks.
bool isOneCharacter(std::string_view key) {
    if (key.empty()) return false;
    const pc::Utf8Character first = pc::decodeUtf8(key);
    return first.length == key.size() || !first.codePoint;
}

// The CP437 code of that one character, or none where the PC lacks it.
std::optional<uint8_t> cp437Character(std::string_view key) {
    const auto codePoint = pc::decodeUtf8(key).codePoint;
    if (!codePoint) return std::nullopt;
    if (*codePoint < 0x80) return static_cast<uint8_t>(*codePoint);
    return pc::unicodeToCp437(*codePoint);
}

// A character typed with the user's layout: where it is what the US table
// gives for the key pressed, the key's own code; otherwise the code of the
// US key that types it (printable ASCII) or the character alone (80h-FFh),
// as the terminal build takes typed characters.
std::optional<pc::BiosKey> characterKey(std::optional<Key> key, uint8_t character,
                                        const KeyEvent& event) {
    const uint8_t held = heldBits(event);
    if (key) {
        if (auto direct = pc::pcKey(*key, {.shift = event.shift});
            direct && direct->character == character)
            return pc::BiosKey{direct->scan, character, held};
    }
    if (character >= 0x20 && character < 0x7F) {
        const auto typed = pc::keyForAscii(static_cast<char>(character));
        if (!typed) return std::nullopt;
        const auto word = pc::pcKey(typed->key, {.shift = typed->shift});
        return pc::BiosKey{word->scan, character, held};
    }
    // Codes below 80h other than ASCII are control glyphs: typed, they would
    // act as Enter, Esc or Backspace.
    if (character < 0x80) return std::nullopt;
    return pc::BiosKey{0, character, held};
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
    const bool typing = isOneCharacter(event.key);
    const auto character = typing ? cp437Character(event.key) : std::nullopt;
    const bool commandKeys = (event.ctrl || event.alt) && !event.altGraph;
    if (typing && !commandKeys) {
        if (!character) return std::nullopt;
        return characterKey(key, *character, event);
    }
    if (character && *character < 0x80) {
        // Ctrl and Alt letters follow the layout's letters, as a PC keyboard
        // driver for that layout makes them.
        const char ascii = static_cast<char>(*character);
        if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z')) {
            key = pc::keyForAscii(ascii)->key;
        }
    }
    if (!key) return std::nullopt;
    if (event.key == "Dead") return std::nullopt;
    pc::Modifiers column{.shift = event.shift,
                         .ctrl = event.ctrl && !event.altGraph,
                         .alt = event.alt && !event.altGraph};
    // With NumLock off the keypad digits are cursor keys, as Shift makes them with it on.
    if (isKeypadDigitOrPeriod(*key) && !event.numLock) column.shift = !column.shift;
    auto result = pc::pcKey(*key, column);
    if (result) result->held = heldBits(event);
    return result;
}

std::vector<pc::BiosKey> typedTextKeys(std::string_view utf8) {
    std::vector<pc::BiosKey> keys;
    while (!utf8.empty()) {
        const std::size_t length = pc::decodeUtf8(utf8).length;
        const auto key = browserKey({.code = "", .key = utf8.substr(0, length)});
        utf8.remove_prefix(length);
        if (key) {
            keys.push_back(*key);
        } else {
            auto refused = pc::pcKey(Key::C, {.ctrl = true});
            refused->held = pc::shift::ctrl;
            keys.push_back(*refused);
        }
    }
    return keys;
}

}  // namespace web
