/*
 * Checks how a typed character becomes a BiosKey of scan code, character code and shift bits, from
 * tables of cases run in a loop. The first test fixes the rule of pc::typedKey; the second holds
 * the ASCII table to that same function, so it can catch a table that drifts from the rule but not
 * a wrong rule. The last two cover what surrounds it: how held keys turn into shift bits and a
 * layout column, and which characters name a letter key.
 */
#include <gtest/gtest.h>

#include <optional>

#include "pc/TypedKey.h"

namespace {

using pc::BiosKey;
using pc::Key;

constexpr uint8_t shifted = pc::shift::leftShift;

// One rule for every platform: the character's CP437 code with a US-layout
// scan code, the keys held as the platform tells them (or, where it cannot,
// the Shift the US key needs).
TEST(TypedKeyTest, ATypedCharacterIsItsCodeOnAUsKey) {
    struct Case {
        const char* name;
        char32_t character;
        // Kept where that key types the character, as Keypad1 does for '1' (scan code 0x4F), and
        // passed over otherwise: Y for 'z' still gives 0x2C.
        std::optional<Key> pressed;
        // Nothing told and nothing held differ: 'A' with nullopt gets the Shift bit, with 0 it
        // keeps 0.
        std::optional<uint8_t> held;
        std::optional<BiosKey> expected;
    };
    const Case cases[] = {
        {"a letter, nothing told", U'a', std::nullopt, std::nullopt, BiosKey{0x1E, 'a', 0}},
        {"a capital, nothing told: Shift", U'A', std::nullopt, std::nullopt,
         BiosKey{0x1E, 'A', shifted}},
        {"a capital as told: no Shift", U'A', std::nullopt, 0, BiosKey{0x1E, 'A', 0}},
        {"z on the key of y (a German layout): z's key", U'z', Key::Y, 0, BiosKey{0x2C, 'z', 0}},
        {"the key pressed where it types the character", U'1', Key::Keypad1, 0,
         BiosKey{0x4F, '1', 0}},
        {"Shift as held picks the key's column", U'!', Key::Digit1, shifted,
         BiosKey{0x02, '!', shifted}},
        {"AltGr's character keeps Alt held", U'@', Key::Q, pc::shift::alt,
         BiosKey{0x03, '@', pc::shift::alt}},
        {"past ASCII: the code alone", U'\u00E9', Key::Digit2, 0, BiosKey{0, 0x82, 0}},
        {"past ASCII, nothing told", U'\u2591', std::nullopt, std::nullopt, BiosKey{0, 0xB0, 0}},
        {"a glyph of a control code", U'\u263A', std::nullopt, 0, std::nullopt},
        {"the house of 7Fh", U'\u2302', std::nullopt, std::nullopt, std::nullopt},
        {"a control character", U'\r', std::nullopt, 0, std::nullopt},
        {"DEL", U'\x7F', std::nullopt, 0, std::nullopt},
        {"a character the PC lacks", U'\u20AC', std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::typedKey(c.character, c.pressed, c.held), c.expected) << c.name;
    }
}

// The table of a decoder's loop is the rule itself, code by code.
TEST(TypedKeyTest, TheAsciiTableIsTheRule) {
    const pc::AsciiKeys& keys = pc::typedAsciiKeys();
    for (char32_t code = 0; code < 0x80; ++code) {
        // Called with the character alone, so an entry carries the Shift its US key needs; control
        // codes and 0x7F must be empty entries.
        const auto expected =
            code >= 0x20 && code < 0x7F ? pc::typedKey(code) : std::optional<BiosKey>();
        EXPECT_EQ(keys[code], expected) << static_cast<int>(code);
    }
}

TEST(TypedKeyTest, HeldKeys) {
    struct Case {
        const char* name;
        // AltGr outweighs Ctrl and Alt told with it: the bits are Alt alone, the column is the
        // plain one and commandKeys() is false.
        pc::HeldKeys held;
        uint8_t bits;
        pc::Modifiers column;
        bool commandKeys;
    };
    const Case cases[] = {
        {"none", {}, 0, {}, false},
        {"Shift", {.shift = true}, shifted, {.shift = true}, false},
        {"Ctrl", {.ctrl = true}, pc::shift::ctrl, {.ctrl = true}, true},
        {"Alt", {.alt = true}, pc::shift::alt, {.alt = true}, true},
        {"AltGr told with Ctrl and Alt",
         {.ctrl = true, .alt = true, .altGraph = true},
         pc::shift::alt,
         {},
         false},
        {"AltGr alone", {.altGraph = true}, pc::shift::alt, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.held.bits(), c.bits) << c.name;
        EXPECT_EQ(c.held.column(), c.column) << c.name;
        EXPECT_EQ(c.held.commandKeys(), c.commandKeys) << c.name;
    }
}

TEST(TypedKeyTest, LetterKeys) {
    EXPECT_EQ(pc::letterKey(U'a'), Key::A);
    EXPECT_EQ(pc::letterKey(U'Z'), Key::Z);
    EXPECT_EQ(pc::letterKey(U'1'), std::nullopt);
    EXPECT_EQ(pc::letterKey(U'\u00E9'), std::nullopt);
}

}  // namespace
