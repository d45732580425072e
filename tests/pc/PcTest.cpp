/*
 * Checks the PC model from outside: how stored BIOS key words are translated, the key table in
 * both directions, the insert bit, the code page 437 conversions and teletype output. A key is
 * compared as one word, scan code in the high byte and character in the low byte, with -1 where no
 * key is expected. The keyboard and teletype tests build their own ScriptedPc, queue keys or write
 * text into it and then read its state back, so nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string_view>

#include "pc/BiosKey.h"
#include "pc/Cp437.h"
#include "pc/KeyTable.h"
#include "pc/ScriptedPc.h"

namespace {

// A low byte of E0 marks a grey key and becomes 0, so 0x48E0 turns into 0x4800. The marker needs a
// scan code beside it: 0x00E0 is a plain character and stays. Keypad Enter and slash instead take
// the scan codes of the main keys, as 0xE00D gives 0x1C0D.
TEST(StandardServiceTest, GreyKeysLoseTheirMarkerAndEnhancedOnlyKeysAreDropped) {
    const struct {
        uint16_t stored;
        // No word can equal -1, because words run from 0 to 0xFFFF.
        int standard;  // -1: dropped
    } cases[] = {
        {0x48E0, 0x4800}, {0x4BE0, 0x4B00}, {0x8DE0, -1},     {0x77E0, 0x7700}, {0xE00D, 0x1C0D},
        {0xE02F, 0x352F}, {0x8500, -1},     {0x8600, -1},     {0x0100, -1},     {0x4C00, -1},
        {0x1E61, 0x1E61}, {0x3B00, 0x3B00}, {0x8400, 0x8400}, {0x00E0, 0x00E0}, {0x011B, 0x011B},
    };
    for (const auto& c : cases) {
        const auto key = pc::toStandardService(pc::BiosKey::fromWord(c.stored));
        EXPECT_EQ(key ? key->word() : -1, c.standard) << std::hex << c.stored;
    }
}

// The strongest modifier held picks the word: C with all three gives 0x2E00, the Alt word, and F1
// with Shift and Ctrl gives 0x5E00, the Ctrl word. A combination without a word, such as Ctrl with
// Digit1, gives no key.
TEST(KeyTableTest, OneModifierColumnAppliesAltOverCtrlOverShift) {
    using pc::Key;
    const struct {
        Key key;
        pc::Modifiers modifiers;
        int word;
    } cases[] = {
        {Key::C, {}, 0x2E63},
        {Key::C, {.shift = true}, 0x2E43},
        {Key::C, {.ctrl = true}, 0x2E03},
        {Key::C, {.shift = true, .ctrl = true, .alt = true}, 0x2E00},
        {Key::F1, {.shift = true, .ctrl = true}, 0x5E00},
        {Key::F12, {.alt = true}, 0x8C00},
        {Key::Left, {.ctrl = true}, 0x73E0},
        {Key::End, {.ctrl = true}, 0x75E0},
        {Key::Digit1, {.ctrl = true}, -1},
        {Key::Keypad7, {}, 0x4737},
        {Key::KeypadEnter, {}, 0xE00D},
        {Key::Tab, {.shift = true}, 0x0F00},
    };
    for (const auto& c : cases) {
        const auto key = pc::pcKey(c.key, c.modifiers);
        EXPECT_EQ(key ? key->word() : -1, c.word) << static_cast<int>(c.key);
    }
    // Ctrl decides the word here, yet the key still reports both modifiers as held, with Shift
    // shown as the left one.
    EXPECT_EQ(pc::pcKey(Key::A, {.shift = true, .ctrl = true})->held,
              pc::shift::leftShift | pc::shift::ctrl);
    EXPECT_EQ(pc::keyForAscii('A')->key, Key::A);
    EXPECT_TRUE(pc::keyForAscii('A')->shift);
    EXPECT_EQ(pc::keyForAscii('!')->key, Key::Digit1);
    EXPECT_FALSE(pc::keyForAscii('/')->shift);
    // Tab has words in the key table, but the lookup by character answers for printable characters
    // only.
    EXPECT_FALSE(pc::keyForAscii('\t'));
}

// Every printable ASCII character has the key that types it back; nothing else has one.
TEST(KeyboardTest, EveryPrintableCharacterHasTheKeyThatTypesIt) {
    // Counting from -128 covers each value of a signed char, so the bytes 0x80 to 0xFF are tried
    // as well as ASCII.
    for (int code = -128; code < 128; ++code) {
        const char ch = static_cast<char>(code);
        const auto typed = pc::keyForAscii(ch);
        if (code < 0x20 || code > 0x7E) {
            EXPECT_FALSE(typed) << code;
            continue;
        }
        ASSERT_TRUE(typed) << code;
        // Codes outside 0x20 to 0x7E were skipped above, so isupper gets no negative argument. The
        // list holds the punctuation typed with Shift on a US keyboard.
        const bool shifted =
            std::isupper(code) != 0 ||
            std::string_view("!@#$%^&*()_+{}|:\"<>?~").find(ch) != std::string_view::npos;
        EXPECT_EQ(typed->shift, shifted) << code;
        // The way back: the key and shift found for a character must produce that same character
        // again.
        const auto key = pc::pcKey(typed->key, {.shift = typed->shift});
        ASSERT_TRUE(key) << code;
        EXPECT_EQ(key->character, static_cast<uint8_t>(code)) << code;
    }
}

// Queuing three Ins words leaves the bit clear. The first read sets it, the digit 0x5230 leaves it
// alone although it shares scan code 0x52, and 0x5200 clears it again.
TEST(KeyboardTest, InsertBitFlipsWhenInsIsRead) {
    pc::ScriptedPc pc;
    pc.type(0x52E0).type(0x5230).type(0x5200);
    EXPECT_EQ(pc.shiftState() & pc::shift::insert, 0);
    pc.readKey(true);
    EXPECT_NE(pc.shiftState() & pc::shift::insert, 0);
    pc.readKey(true);  // keypad 0 with NumLock types a digit
    EXPECT_NE(pc.shiftState() & pc::shift::insert, 0);
    pc.readKey(false);
    EXPECT_EQ(pc.shiftState() & pc::shift::insert, 0);
}

TEST(Cp437Test, EveryCodeHasItsOwnGlyphAndRoundTrips) {
    std::set<char32_t> glyphs;
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = pc::cp437ToUnicode(static_cast<uint8_t>(code));
        EXPECT_TRUE(code == 0 || glyph >= 0x20) << code;  // never a control character
        if (code != 0) {
            // Two codes sharing a glyph would merge in the set and leave fewer than 255 entries.
            // Code 0 is left out here and of the way back.
            glyphs.insert(glyph);
            EXPECT_EQ(pc::unicodeToCp437(glyph), code);
        }
    }
    EXPECT_EQ(glyphs.size(), 255u);
    EXPECT_EQ(pc::cp437ToUtf8("\xC9\xCD\xBB\x18\x19\x1B"), "╔═╗↑↓←");
    // The euro sign is not in code page 437 and comes out as '?', while the smiley maps to code 1.
    EXPECT_EQ(pc::utf8ToCp437("é£ñ☺x€"), "\x82\x9C\xA4\x01x?");
    EXPECT_EQ(pc::utf8ToCp437("\xFF\xC3"), "??");  // malformed bytes
}

// Each malformed part becomes one '?' and the byte that broke it is read
// again; no malformed form may come out as the character it imitates.
TEST(Cp437Test, MalformedUtf8BecomesOneQuestionMarkPerPart) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp437;
    };
    // A part is the longest start of a valid sequence. E2 82 could still become a character, so
    // both bytes give one '?'. E0 80 could not, so E0 gives one and the stray 80 and 9B one each,
    // three in all.
    const Case cases[] = {
        {"overlong NUL", "\xC0\x80", "??"},
        {"overlong CR", "\xC0\x8D", "??"},
        {"overlong ESC in three bytes", "\xE0\x80\x9B", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"past 10FFFF", "\xF4\x90\x80\x80", "????"},
        {"lead before ASCII",
         "\xC3"
         "A",
         "?A"},
        {"cut off at the end", "x\xE2\x82", "x?"},
        {"cut off before a new lead", "\xE2\x82\xC3\xA9", "?\x82"},
        {"stray continuation", "\x80\xBF", "??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::utf8ToCp437(c.utf8), c.cp437) << c.name;
        // The count must match the converted length, since a character and a malformed part each
        // take one cell.
        EXPECT_EQ(pc::glyphCount(c.utf8), c.cp437.size()) << c.name;
    }
    EXPECT_EQ(pc::glyphCount("é£☺x"), 4u);
    std::string walked;  // a walk that answers false stops there
    pc::forEachCharacter("ab\xFFzz", [&](std::optional<char32_t> codePoint) {
        // A malformed part reaches the callback as an empty optional; this one answers false once
        // three characters are collected.
        walked += codePoint ? static_cast<char>(*codePoint) : '?';
        return walked.size() < 3;
    });
    EXPECT_EQ(walked, "ab?");
}

TEST(TeletypeTest, ConsoleOutputKeepsCellColoursAndScrollsTheWholeScreen) {
    pc::ScriptedPc pc;
    // setCell and cursor count from 0, cellsText and attributeAt from 1, so this is the cell at
    // row 25, column 1. After the line feed it is found on row 24, with the 'o' in its old colours
    // 0x4E.
    pc.video().setCell(0, 24, 0, 'z', 0x4E);
    pc.video().setCell(0, 0, 0, 'a', 0x17);
    pc.video().cursor[0] = {24, 0};
    pc.writeStandardOutput("ok\r\nnext");
    EXPECT_EQ(pc.cellsText(24, 1, 2), "ok");
    EXPECT_EQ(pc.attributeAt(24, 1), 0x4E);
    EXPECT_EQ(pc.cellsText(25, 1, 4), "next");
    EXPECT_NE(pc.characterAt(1, 1), 'a');  // row 1 scrolled away
    pc.stdoutConsole = false;
    pc.writeStandardOutput("redirected");
    EXPECT_EQ(pc.redirectedOutput, "redirected");
}

}  // namespace
