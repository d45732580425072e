#include <gtest/gtest.h>
#include <windows.h>

#include "windows/ConsoleKeys.h"

namespace {

using windows::ConsoleKeyEvent;

constexpr DWORD shift = SHIFT_PRESSED;
constexpr DWORD ctrl = LEFT_CTRL_PRESSED;
constexpr DWORD alt = LEFT_ALT_PRESSED;
constexpr DWORD altGraph = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr DWORD enhanced = ENHANCED_KEY;

struct Case {
    const char* what;
    ConsoleKeyEvent event;  // scan, virtual key, character, control state
    int word;               // -1: no key
    uint8_t held = 0;
};

// The key table's own expectations, as the console reports those keys, and
// what only the console's events tell: the enhanced flag, NumLock, the
// layout's characters, AltGr.
const Case cases[] = {
    {"c", {0x2E, 'C', u'c', 0}, 0x2E63},
    {"Shift-C", {0x2E, 'C', u'C', shift}, 0x2E43, pc::shift::leftShift},
    {"Ctrl-C", {0x2E, 'C', 0x03, ctrl}, 0x2E03, pc::shift::ctrl},
    {"Shift-Ctrl-Alt-C",
     {0x2E, 'C', 0, shift | ctrl | alt},
     0x2E00,
     pc::shift::leftShift | pc::shift::ctrl | pc::shift::alt},
    {"Shift-Ctrl-F1",
     {0x3B, VK_F1, 0, shift | ctrl},
     0x5E00,
     pc::shift::leftShift | pc::shift::ctrl},
    {"Alt-F12", {0x58, VK_F12, 0, alt}, 0x8C00, pc::shift::alt},
    {"Ctrl-Left, grey", {0x4B, VK_LEFT, 0, ctrl | enhanced}, 0x73E0, pc::shift::ctrl},
    {"Ctrl-End, grey", {0x4F, VK_END, 0, ctrl | enhanced}, 0x75E0, pc::shift::ctrl},
    {"Ctrl-1", {0x02, '1', 0, ctrl}, -1},
    {"keypad 7, NumLock on", {0x47, VK_NUMPAD7, u'7', NUMLOCK_ON}, 0x4737},
    {"keypad Enter", {0x1C, VK_RETURN, u'\r', enhanced}, 0xE00D},
    {"Shift-Tab", {0x0F, VK_TAB, 0, shift}, 0x0F00, pc::shift::leftShift},
    {"Esc", {0x01, VK_ESCAPE, 0x1B, 0}, 0x011B},
    {"Enter", {0x1C, VK_RETURN, u'\r', 0}, 0x1C0D},
    {"Backspace", {0x0E, VK_BACK, 0x08, 0}, 0x0E08},
    {"Space", {0x39, VK_SPACE, u' ', 0}, 0x3920},
    {"F1", {0x3B, VK_F1, 0, 0}, 0x3B00},
    {"Alt-X", {0x2D, 'X', u'x', alt}, 0x2D00, pc::shift::alt},
    // The grey cursor keys carry the enhanced flag; without it (the keypad
    // with NumLock off, or a console that never sets it) they are the keypad's.
    {"Up, grey", {0x48, VK_UP, 0, enhanced}, 0x48E0},
    {"Up, keypad", {0x48, VK_UP, 0, 0}, 0x4800},
    {"Home, keypad", {0x47, VK_HOME, 0, 0}, 0x4700},
    {"Delete, grey", {0x53, VK_DELETE, 0, enhanced}, 0x53E0},
    {"Delete, keypad", {0x53, VK_DELETE, 0, 0}, 0x5300},
    {"keypad slash", {0x35, VK_DIVIDE, u'/', enhanced}, 0xE02F},
    {"slash", {0x35, VK_OEM_2, u'/', 0}, 0x352F},
    // Characters follow the user's layout.
    {"z on a German layout (the US Y key)", {0x15, 'Z', u'z', 0}, 0x2C7A},
    {"AltGr-Q types @ on a German layout", {0x10, 'Q', u'@', altGraph}, 0x0340, pc::shift::alt},
    {"é on a French layout", {0x03, '2', u'é', 0}, 0x0082},
    {"é without a scan code", {0, 0, u'é', 0}, 0x0082},
    {"a character the PC lacks", {0, 0, u'€', 0}, -1},
    {"half of a surrogate pair", {0, VK_PACKET, 0xD83D, 0}, -1},
    {"Ctrl-A on a French layout (the US Q key)", {0x10, 'A', 0x01, ctrl}, 0x1E01, pc::shift::ctrl},
    // Keys the BIOS stores nothing for, and Ctrl-Break.
    {"Shift alone", {0x2A, VK_SHIFT, 0, shift}, -1},
    {"Ctrl alone", {0x1D, VK_CONTROL, 0, ctrl}, -1},
    {"Ctrl-Break", {0x46, VK_CANCEL, 0, ctrl | enhanced}, 0x0000, pc::shift::ctrl},
};

TEST(ConsoleKeysTest, EventsGiveTheBiosCodeAndHeldModifiers) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto key = windows::consoleKey(c.event);
        EXPECT_EQ(key ? key->word() : -1, c.word);
        if (key) {
            EXPECT_EQ(key->held, c.held);
        }
    }
}

TEST(ConsoleKeysTest, TheControlHandlersKeysAreCtrlCAndCtrlBreak) {
    EXPECT_EQ(windows::ctrlCKey().word(), 0x2E03);
    EXPECT_EQ(windows::ctrlCKey().held, pc::shift::ctrl);
    EXPECT_EQ(windows::ctrlBreakKey().word(), 0x0000);
}

}  // namespace
