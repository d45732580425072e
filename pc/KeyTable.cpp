/*
 * Translates a key with its modifiers into the word the BIOS would store, and an ASCII character
 * back into the key press that types it. Both directions come from one constant table: pcKey uses
 * the key's number as the row index, while keyForAscii looks in a reverse index built from the
 * same rows at compile time. A changed row therefore changes both answers. The direct index works
 * only while the rows follow the order of Key without gaps, which two compile-time checks enforce.
 */
#include "pc/KeyTable.h"

#include <array>
#include <iterator>

namespace pc {

namespace {

// Plain, Shift, Ctrl and Alt words of one key; 0 stands for "no key".
struct Row {
    // Not needed to find a row, but the order check compares it with the row's position and the
    // reverse index stores it.
    Key key;
    // Each word has the scan code in its high byte and the character in its low byte: 0x1E61 is
    // scan code 0x1E with character 0x61, 'a'.
    uint16_t plain, shifted, ctrl, alt;
};

// Taken from the BIOS keyboard tables (US layout, enhanced services).
constexpr Row table[] = {
    {Key::Esc, 0x011B, 0x011B, 0x011B, 0x0100},
    {Key::Digit1, 0x0231, 0x0221, 0, 0x7800},
    {Key::Digit2, 0x0332, 0x0340, 0x0300, 0x7900},
    {Key::Digit3, 0x0433, 0x0423, 0, 0x7A00},
    {Key::Digit4, 0x0534, 0x0524, 0, 0x7B00},
    {Key::Digit5, 0x0635, 0x0625, 0, 0x7C00},
    {Key::Digit6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {Key::Digit7, 0x0837, 0x0826, 0, 0x7E00},
    {Key::Digit8, 0x0938, 0x092A, 0, 0x7F00},
    {Key::Digit9, 0x0A39, 0x0A28, 0, 0x8000},
    {Key::Digit0, 0x0B30, 0x0B29, 0, 0x8100},
    {Key::Minus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {Key::Equals, 0x0D3D, 0x0D2B, 0, 0x8300},
    {Key::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {Key::Tab, 0x0F09, 0x0F00, 0x9400, 0},
    {Key::Q, 0x1071, 0x1051, 0x1011, 0x1000},
    {Key::W, 0x1177, 0x1157, 0x1117, 0x1100},
    {Key::E, 0x1265, 0x1245, 0x1205, 0x1200},
    {Key::R, 0x1372, 0x1352, 0x1312, 0x1300},
    {Key::T, 0x1474, 0x1454, 0x1414, 0x1400},
    {Key::Y, 0x1579, 0x1559, 0x1519, 0x1500},
    {Key::U, 0x1675, 0x1655, 0x1615, 0x1600},
    {Key::I, 0x1769, 0x1749, 0x1709, 0x1700},
    {Key::O, 0x186F, 0x184F, 0x180F, 0x1800},
    {Key::P, 0x1970, 0x1950, 0x1910, 0x1900},
    {Key::LeftBracket, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {Key::RightBracket, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {Key::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {Key::A, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {Key::S, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {Key::D, 0x2064, 0x2044, 0x2004, 0x2000},
    {Key::F, 0x2166, 0x2146, 0x2106, 0x2100},
    {Key::G, 0x2267, 0x2247, 0x2207, 0x2200},
    {Key::H, 0x2368, 0x2348, 0x2308, 0x2300},
    {Key::J, 0x246A, 0x244A, 0x240A, 0x2400},
    {Key::K, 0x256B, 0x254B, 0x250B, 0x2500},
    {Key::L, 0x266C, 0x264C, 0x260C, 0x2600},
    {Key::Semicolon, 0x273B, 0x273A, 0, 0x2700},
    {Key::Apostrophe, 0x2827, 0x2822, 0, 0x2800},
    {Key::Grave, 0x2960, 0x297E, 0, 0x2900},
    {Key::Backslash, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {Key::Z, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {Key::X, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {Key::C, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {Key::V, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {Key::B, 0x3062, 0x3042, 0x3002, 0x3000},
    {Key::N, 0x316E, 0x314E, 0x310E, 0x3100},
    {Key::M, 0x326D, 0x324D, 0x320D, 0x3200},
    {Key::Comma, 0x332C, 0x333C, 0, 0x3300},
    {Key::Period, 0x342E, 0x343E, 0, 0x3400},
    {Key::Slash, 0x352F, 0x353F, 0, 0x3500},
    {Key::Space, 0x3920, 0x3920, 0x3920, 0x3920},
    {Key::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {Key::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {Key::Home, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {Key::Up, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {Key::PageUp, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {Key::Left, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {Key::Right, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    {Key::End, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {Key::Down, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {Key::PageDown, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {Key::Insert, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {Key::Delete, 0x53E0, 0x53E0, 0x93E0, 0xA300},
    // Keypad with NumLock on: Shift turns the digit keys back into cursor keys.
    {Key::Keypad0, 0x5230, 0x5200, 0x9200, 0},
    {Key::Keypad1, 0x4F31, 0x4F00, 0x7500, 0},
    {Key::Keypad2, 0x5032, 0x5000, 0x9100, 0},
    {Key::Keypad3, 0x5133, 0x5100, 0x7600, 0},
    {Key::Keypad4, 0x4B34, 0x4B00, 0x7300, 0},
    {Key::Keypad5, 0x4C35, 0x4C00, 0x8F00, 0},
    {Key::Keypad6, 0x4D36, 0x4D00, 0x7400, 0},
    {Key::Keypad7, 0x4737, 0x4700, 0x7700, 0},
    {Key::Keypad8, 0x4838, 0x4800, 0x8D00, 0},
    {Key::Keypad9, 0x4939, 0x4900, 0x8400, 0},
    {Key::KeypadPeriod, 0x532E, 0x5300, 0x9300, 0},
    {Key::KeypadEnter, 0xE00D, 0xE00D, 0xE00A, 0},
    {Key::KeypadPlus, 0x4E2B, 0x4E2B, 0x9000, 0},
    {Key::KeypadMinus, 0x4A2D, 0x4A2D, 0x8E00, 0},
    {Key::KeypadStar, 0x372A, 0x372A, 0x9600, 0},
    {Key::KeypadSlash, 0xE02F, 0xE02F, 0x9500, 0},
};

// Row i must hold the key whose number is i. With two rows swapped, pcKey would answer each of
// those keys with the other's codes.
constexpr bool tableInKeyOrder() {
    for (std::size_t i = 0; i < std::size(table); ++i) {
        if (static_cast<std::size_t>(table[i].key) != i) return false;
    }
    return true;
}
// The order check sees only rows that exist, so rows missing at the end need this count; without
// them pcKey would read past the table. A key added after KeypadSlash has to take its place here
// as the last one.
static_assert(std::size(table) == static_cast<std::size_t>(Key::KeypadSlash) + 1);

// The key and Shift state that type each ASCII character, from the table:
// lower-case letters, digits and unshifted punctuation come first in a row's
// plain column, their shifted forms in its Shift column. The first row that
// types a character wins.
struct AsciiKey {
    bool known = false;
    Key key = Key::Esc;
    bool shift = false;
};
// Indexed by character code. Codes that no row types keep known false, which tells them apart from
// a real entry for Esc, the default key.
constexpr auto asciiKeys = [] {
    std::array<AsciiKey, 0x80> keys{};
    const auto note = [&keys](uint16_t word, Key key, bool shift) {
        const uint8_t character = word & 0xFF;
        // Control codes such as the 0x1B of Esc and the 0x00 of Shift+Tab are left out. The known
        // test makes the first entry win: Space has 0x20 in both columns and so stays unshifted.
        if (character < 0x20 || character >= keys.size() || keys[character].known) return;
        keys[character] = AsciiKey{true, key, shift};
    };
    for (const Row& row : table) {
        // The rows before F1 are the main block. Leaving out the keypad loses nothing, since its
        // digits and signs are also typed by main-block keys.
        if (row.key >= Key::F1) break;
        // The plain column goes first so that a character found in both needs no Shift. From row
        // A, 0x61 is noted without Shift and 0x41 with it.
        note(row.plain, row.key, false);
        note(row.shifted, row.key, true);
    }
    return keys;
}();

}  // namespace

// The column and the held bits are worked out separately. Ctrl+Shift+A takes the Ctrl word 0x1E01,
// yet held becomes 0x06, with both the left Shift and Ctrl bits set.
std::optional<BiosKey> pcKey(Key key, Modifiers modifiers) {
    static_assert(tableInKeyOrder(), "rows must follow the order of Key");
    const Row& row = table[static_cast<std::size_t>(key)];
    // The order of these tests is the precedence of the modifiers; a weaker one does not affect
    // the word once a stronger one is held.
    const uint16_t word = modifiers.alt     ? row.alt
                          : modifiers.ctrl  ? row.ctrl
                          : modifiers.shift ? row.shifted
                                            : row.plain;
    // There is no falling back to another column: Ctrl+1 gives no key rather than a plain 1.
    // Ctrl-Break, whose word is itself 0, cannot be expressed as a table entry for the same
    // reason.
    if (word == 0) return std::nullopt;
    uint8_t held = 0;
    if (modifiers.shift) held |= shift::leftShift;
    if (modifiers.ctrl) held |= shift::ctrl;
    if (modifiers.alt) held |= shift::alt;
    return BiosKey::fromWord(word, held);
}

std::optional<TypedCharacter> keyForAscii(char ch) {
    // char may be signed. Without the cast, a byte above 0x7F could become a negative number,
    // which the size test below is not meant to handle; as unsigned it is simply too large and
    // gives none.
    const auto code = static_cast<uint8_t>(ch);
    if (code >= asciiKeys.size() || !asciiKeys[code].known) return std::nullopt;
    return TypedCharacter{asciiKeys[code].key, asciiKeys[code].shift};
}

}  // namespace pc
