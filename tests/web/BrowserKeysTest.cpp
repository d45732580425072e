/*
 * Checks how key events and composed text from a web page turn into PC keyboard codes. One table
 * of events runs through a parameterized test, a second test looks up physical key names directly,
 * and a third feeds whole strings through the text path. The event and text tests turn keys into
 * short strings before comparing, so a missing key and a wrong code fail in the same readable
 * form. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/BiosKey.h"
#include "pc/KeyTable.h"
#include "web/BrowserKeys.h"

namespace {

using pc::shift::alt;
using pc::shift::ctrl;
using pc::shift::leftShift;

// Lies outside the 16-bit range of a key word, so no real code, not even 0x0000, can be mistaken
// for it.
constexpr int none = -1;

// One row of the event table: an input event and the key expected from it. The rows use designated
// initializers, which must follow the declaration order of KeyEvent's members; members left out
// take their defaults.
struct Case {
    const char* what;
    // Both strings matter. A typed character decides the result over the key's position: code KeyQ
    // with key "a" gives 0x1E61, the same as A on a US keyboard. The position still tells twins
    // apart: with Ctrl, ArrowLeft gives 0x73E0 but Numpad4 gives 0x7300.
    web::KeyEvent event;
    // High byte scan code, low byte character: "c" is 0x2E63, scan code 0x2E and character 0x63,
    // and Ctrl turns it into 0x2E03. Characters outside ASCII have a zero high byte, as in 0x0082
    // for é. An int rather than uint16_t, so that it can also hold none.
    int word;  // none: the PC stores no key
    // Modifiers expected to be reported with the key. Shift is expected as leftShift, since the
    // event has a single shift flag. For AltGr-Q the event sets ctrl, alt and altGraph, yet only
    // alt is expected. Ignored when word is none.
    uint8_t held;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failure would show the parameter as raw bytes instead of the row's
// description.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

// Gives both sides of a comparison one text form, such as "2E63 held 00" for a plain c. The typed
// text test spells these strings out by hand, so a change to the format here must be made there
// too.
std::string described(std::optional<pc::BiosKey> key) {
    if (!key) return "no key";
    char text[32];
    std::snprintf(text, sizeof text, "%04X held %02X", key->word(), key->held);
    return text;
}

class BrowserKeyTest : public testing::TestWithParam<Case> {};

// Runs once for each row of the table.
TEST_P(BrowserKeyTest, GivesTheBiosCodeAndHeldModifiers) {
    const Case& c = GetParam();
    const auto key = web::browserKey(c.event);
    // Must match the text described() gives for an empty optional, since rows expecting none are
    // compared against it.
    std::string expected = "no key";
    // The check has to come before the cast below, which would turn -1 into 0xFFFF, a seemingly
    // valid word.
    if (c.word != none) {
        expected = described(pc::BiosKey::fromWord(static_cast<uint16_t>(c.word), c.held));
    }
    EXPECT_EQ(described(key), expected);
}

// The key table's own cases as the page reports them (US layout), then what
// only a browser reports: other layouts, AltGr, Caps Lock, NumLock, dead keys.
const Case cases[] = {
    {"c", {.code = "KeyC", .key = "c"}, 0x2E63, 0},
    {"Shift-C", {.code = "KeyC", .key = "C", .shift = true}, 0x2E43, leftShift},
    {"Ctrl-C", {.code = "KeyC", .key = "c", .ctrl = true}, 0x2E03, ctrl},
    {"Ctrl-Shift-Alt-C",
     {.code = "KeyC", .key = "C", .shift = true, .ctrl = true, .alt = true},
     0x2E00,
     leftShift | ctrl | alt},
    {"Ctrl-Shift-F1",
     {.code = "F1", .key = "F1", .shift = true, .ctrl = true},
     0x5E00,
     leftShift | ctrl},
    {"F1", {.code = "F1", .key = "F1"}, 0x3B00, 0},
    {"Alt-F12", {.code = "F12", .key = "F12", .alt = true}, 0x8C00, alt},
    {"Ctrl-Left", {.code = "ArrowLeft", .key = "ArrowLeft", .ctrl = true}, 0x73E0, ctrl},
    {"Ctrl-Right", {.code = "ArrowRight", .key = "ArrowRight", .ctrl = true}, 0x74E0, ctrl},
    {"Ctrl-End", {.code = "End", .key = "End", .ctrl = true}, 0x75E0, ctrl},
    {"Up", {.code = "ArrowUp", .key = "ArrowUp"}, 0x48E0, 0},
    {"Down", {.code = "ArrowDown", .key = "ArrowDown"}, 0x50E0, 0},
    {"Insert", {.code = "Insert", .key = "Insert"}, 0x52E0, 0},
    {"Delete", {.code = "Delete", .key = "Delete"}, 0x53E0, 0},
    {"Ctrl-1 has no code", {.code = "Digit1", .key = "1", .ctrl = true}, none, 0},
    {"keypad 7", {.code = "Numpad7", .key = "7"}, 0x4737, 0},
    {"keypad Enter", {.code = "NumpadEnter", .key = "Enter"}, 0xE00D, 0},
    {"Shift-Tab", {.code = "Tab", .key = "Tab", .shift = true}, 0x0F00, leftShift},
    {"Tab", {.code = "Tab", .key = "Tab"}, 0x0F09, 0},
    {"Backspace", {.code = "Backspace", .key = "Backspace"}, 0x0E08, 0},
    {"Ctrl-Backspace", {.code = "Backspace", .key = "Backspace", .ctrl = true}, 0x0E7F, ctrl},
    {"Enter", {.code = "Enter", .key = "Enter"}, 0x1C0D, 0},
    {"Ctrl-Enter", {.code = "Enter", .key = "Enter", .ctrl = true}, 0x1C0A, ctrl},
    {"Esc", {.code = "Escape", .key = "Escape"}, 0x011B, 0},
    {"Alt-Esc", {.code = "Escape", .key = "Escape", .alt = true}, 0x0100, alt},
    {"Space", {.code = "Space", .key = " "}, 0x3920, 0},
    {"Shift-2 types @", {.code = "Digit2", .key = "@", .shift = true}, 0x0340, leftShift},
    {"Ctrl-2 is NUL", {.code = "Digit2", .key = "2", .ctrl = true}, 0x0300, ctrl},
    {"Alt-1", {.code = "Digit1", .key = "1", .alt = true}, 0x7800, alt},
    {"e", {.code = "KeyE", .key = "e"}, 0x1265, 0},
    {"E", {.code = "KeyE", .key = "E", .shift = true}, 0x1245, leftShift},
    {"Shift-Home", {.code = "Home", .key = "Home", .shift = true}, 0x47E0, leftShift},
    // Other layouts: the layout's character, with the scan code of the US key that types it.
    {"z on a German keyboard (the US Y key)", {.code = "KeyY", .key = "z"}, 0x2C7A, 0},
    {"a on a French keyboard (the US Q key)", {.code = "KeyQ", .key = "a"}, 0x1E61, 0},
    {"Ctrl-A on a French keyboard", {.code = "KeyQ", .key = "a", .ctrl = true}, 0x1E01, ctrl},
    {"keypad comma on a German keyboard", {.code = "NumpadDecimal", .key = ","}, 0x332C, 0},
    {"less-than on the 102nd key", {.code = "IntlBackslash", .key = "<"}, 0x333C, 0},
    // Characters outside ASCII type their CP437 code alone, as in the terminal.
    {"é on a French keyboard", {.code = "Digit2", .key = "é"}, 0x0082, 0},
    {"é from a dead key", {.code = "KeyE", .key = "é"}, 0x0082, 0},
    {"£ with Shift", {.code = "Digit3", .key = "£", .shift = true}, 0x009C, leftShift},
    {"ñ without a known code", {.code = "", .key = "ñ"}, 0x00A4, 0},
    {"a character the PC lacks", {.code = "KeyE", .key = "€"}, none, 0},
    {"a control glyph is not typed", {.code = "KeyA", .key = "☺"}, none, 0},
    {"the dead key itself", {.code = "BracketLeft", .key = "Dead"}, none, 0},
    {"a modifier alone", {.code = "ShiftLeft", .key = "Shift", .shift = true}, none, 0},
    {"Caps Lock alone", {.code = "CapsLock", .key = "CapsLock"}, none, 0},
    {"Caps Lock on types capitals without Shift", {.code = "KeyA", .key = "A"}, 0x1E41, 0},
    // AltGr (reported as Ctrl and Alt on some systems) is part of typing.
    {"AltGr-Q types @ on a German keyboard",
     {.code = "KeyQ", .key = "@", .ctrl = true, .alt = true, .altGraph = true},
     0x0340,
     alt},
    {"AltGr-E types the euro sign, which the PC lacks",
     {.code = "KeyE", .key = "€", .altGraph = true},
     none,
     0},
    // NumLock off: the keypad's digit keys are cursor keys; Shift gives the digit.
    {"keypad 7 without NumLock", {.code = "Numpad7", .key = "Home", .numLock = false}, 0x4700, 0},
    {"keypad 4 with Shift, NumLock on",
     {.code = "Numpad4", .key = "ArrowLeft", .shift = true},
     0x4B00,
     leftShift},
    {"keypad period without NumLock",
     {.code = "NumpadDecimal", .key = "Delete", .numLock = false},
     0x5300,
     0},
    {"keypad plus", {.code = "NumpadAdd", .key = "+"}, 0x4E2B, 0},
    {"Ctrl with keypad 4", {.code = "Numpad4", .key = "4", .ctrl = true}, 0x7300, ctrl},
    {"an unknown named key", {.code = "AudioVolumeUp", .key = "AudioVolumeUp"}, none, 0},
};

// Tests are numbered by row position, so inserting a row renumbers those after it; a filter that
// picks a row by number then picks another.
INSTANTIATE_TEST_SUITE_P(Keys, BrowserKeyTest, testing::ValuesIn(cases));

TEST(BrowserKeyCodeTest, EveryPcKeyHasItsCodeAndUnknownCodesHaveNone) {
    // Each code name gives back a key the table has a plain code for.
    for (const char* code : {"Escape",
                             "Digit1",
                             "Digit0",
                             "Minus",
                             "Equal",
                             "Backspace",
                             "Tab",
                             "KeyQ",
                             "KeyP",
                             "BracketLeft",
                             "BracketRight",
                             "Enter",
                             "KeyA",
                             "KeyL",
                             "Semicolon",
                             "Quote",
                             "Backquote",
                             "Backslash",
                             "KeyZ",
                             "KeyM",
                             "Comma",
                             "Period",
                             "Slash",
                             "Space",
                             "F1",
                             "F10",
                             "F11",
                             "F12",
                             "Home",
                             "ArrowUp",
                             "PageUp",
                             "ArrowLeft",
                             "ArrowRight",
                             "End",
                             "ArrowDown",
                             "PageDown",
                             "Insert",
                             "Delete",
                             "Numpad0",
                             "Numpad9",
                             "NumpadDecimal",
                             "NumpadEnter",
                             "NumpadAdd",
                             "NumpadSubtract",
                             "NumpadMultiply",
                             "NumpadDivide"}) {
        // Adds the code name to failures in this pass, as neither check below prints it.
        SCOPED_TRACE(code);
        const auto key = web::keyForCode(code);
        // Guards the dereference below. A failure ends the whole test, so the remaining names and
        // the unknown codes go unchecked in that run.
        ASSERT_TRUE(key.has_value());
        EXPECT_TRUE(pc::pcKey(*key).has_value());
    }
    // "keya" shows that names match case-sensitively. IntlBackslash has no key of its own, yet the
    // event table expects "<" from it as 0x333C, found through the character.
    for (const char* code : {"ShiftLeft", "ControlRight", "MetaLeft", "CapsLock", "NumLock", "Fn",
                             "IntlBackslash", "", "keya"}) {
        EXPECT_FALSE(web::keyForCode(code).has_value()) << code;
    }
}

// Composed text: each character as the key that types it; each the PC cannot
// type (outside CP437, a control glyph, a broken part) as Ctrl-C, which the
// field editor refuses with a beep.
TEST(TypedTextTest, EachCharacterIsItsKeyAndEachThePcLacksIsTheRefusedCtrlC) {
    const struct {
        const char* what;
        // The broken part is joined from two literals because "\xC3a" would be read as one hex
        // escape that swallows the a. The lone lead byte becomes one refused key and the a after
        // it still types 1E61.
        std::string text;
        // Expected keys in typing order. Capitals carry no Shift: the Z of "Zoë" is 2C5A held 00.
        // Ctrl-C does carry its modifier, hence 2E03 held 04.
        std::vector<std::string> keys;
    } cases[] = {
        {"a letter with an accent", "é", {"0082 held 00"}},
        {"a capital with an accent", "Ü", {"009A held 00"}},
        {"a word", "Zoë", {"2C5A held 00", "186F held 00", "0089 held 00"}},
        {"a space", " ", {"3920 held 00"}},
        {"a character the PC lacks", "€", {"2E03 held 04"}},
        {"lacked between two it has", "a€ß", {"1E61 held 00", "2E03 held 04", "00E1 held 00"}},
        {"a control glyph", "☺", {"2E03 held 04"}},
        {"a broken part", std::string("\xC3") + "a", {"2E03 held 04", "1E61 held 00"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> keys;
        for (const pc::BiosKey& key : web::typedTextKeys(c.text)) keys.push_back(described(key));
        // Comparing whole lists also catches a dropped, extra or reordered key, and empty text
        // must give an empty list.
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

}  // namespace
