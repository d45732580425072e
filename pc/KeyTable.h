#pragma once
#include <cstdint>
#include <optional>

#include "pc/BiosKey.h"

namespace pc {

// The keys of a US-layout PC keyboard that the BIOS tables know.
enum class Key : uint8_t {
    // Main block, in scan-code order.
    Esc,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Digit0,
    Minus,
    Equals,
    Backspace,
    Tab,
    Q,
    W,
    E,
    R,
    T,
    Y,
    U,
    I,
    O,
    P,
    LeftBracket,
    RightBracket,
    Enter,
    A,
    S,
    D,
    F,
    G,
    H,
    J,
    K,
    L,
    Semicolon,
    Apostrophe,
    Grave,
    Backslash,
    Z,
    X,
    C,
    V,
    B,
    N,
    M,
    Comma,
    Period,
    Slash,
    Space,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // Grey cursor block.
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    // Numeric keypad.
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
    KeypadEnter,
    KeypadPlus,
    KeypadMinus,
    KeypadStar,
    KeypadSlash,
};

// Modifiers of a key press, as a terminal can report them.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    friend constexpr bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The code the enhanced BIOS service stores for a key with modifiers, or none
// where the BIOS stores no key at all. Only one modifier column applies: Alt
// over Ctrl over Shift. Keypad keys type their character (NumLock on).
// The result's held bits carry the modifiers (a Shift counts as left Shift).
std::optional<BiosKey> pcKey(Key key, Modifiers modifiers = {});

// The key and Shift state that type a printable ASCII character (32-126).
struct TypedCharacter {
    Key key;
    bool shift;
};
std::optional<TypedCharacter> keyForAscii(char ch);

}  // namespace pc
