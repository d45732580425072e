// The field editor driven on the scripted PC: keys in, the returned text,
// codes and status, the beeps and the screen cells checked afterwards.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fieldedit/FieldEditor.h"
#include "pc/ScanCodes.h"
#include "pc/ScriptedPc.h"
#include "screen/DirectVideo.h"

using namespace std::string_literals;

namespace {

namespace scan = pc::scan;

// Modifier bits for the held part of a key. They matter apart from the key's code: the same word
// 0x2E03 beeps with Ctrl held and is ignored as a plain control character without it.
constexpr uint8_t ctrl = pc::shift::ctrl;
constexpr uint8_t alt = pc::shift::alt;
constexpr uint8_t leftShift = pc::shift::leftShift;
constexpr uint8_t rightShift = pc::shift::rightShift;

// Takes a key as the BIOS returns it, scan code in the high byte and character in the low one:
// 0x320D is scan code 50 with character 13.
constexpr pc::BiosKey key(uint16_t word, uint8_t held = 0) {
    return pc::BiosKey::fromWord(word, held);
}

namespace k {
// The keypad form of the editing keys, with character 0. The grey keys of the same scan codes
// carry 0xE0 as their character and are written with key() in the tables below.
constexpr pc::BiosKey ins{scan::ins, 0};
constexpr pc::BiosKey del{scan::del, 0};
constexpr pc::BiosKey home{scan::home, 0};
constexpr pc::BiosKey left{scan::left, 0};
constexpr pc::BiosKey right{scan::right, 0};
constexpr pc::BiosKey end{scan::end, 0};
// With Ctrl the movement keys have scan codes of their own, and the held bit is set as well so
// that the key and the shift state agree.
constexpr pc::BiosKey ctrlLeft{scan::ctrlLeft, 0, ctrl};
constexpr pc::BiosKey ctrlRight{scan::ctrlRight, 0, ctrl};
constexpr pc::BiosKey ctrlEnd{scan::ctrlEnd, 0, ctrl};
constexpr pc::BiosKey backspace{scan::backspace, '\b'};
constexpr pc::BiosKey tab{scan::tab, '\t'};
constexpr pc::BiosKey enter{scan::enter, '\r'};
constexpr pc::BiosKey esc{scan::esc, 0x1B};
}  // namespace k

// One entry of a key script: a BIOS key, or printable text typed on the US layout.
struct Stroke {
    // Both constructors are implicit on purpose: a script can then mix keys and text in one brace
    // list, such as {k::ins, "X", k::esc}.
    Stroke(pc::BiosKey key) : key(key) {}
    Stroke(const char* text) : text(text) {}
    pc::BiosKey key{};
    // Empty means that the entry is a key; play() tells the two kinds apart by this alone, so an
    // empty string cannot be used as text.
    std::string text;
};
using Script = std::vector<Stroke>;

// Remembers the cursor while the editor waits for a key that is typed later().
class RecordingPc : public pc::ScriptedPc {
  public:
    // The state at one moment of waiting, copied, so that later keys do not change what was
    // recorded.
    struct Wait {
        uint16_t shape;
        // One cursor for each text page; the tests index it by page to see that only the edited
        // page's cursor moves.
        std::array<pc::TextVideo::Cursor, pc::TextVideo::pages> cursor;
        pc::TextVideo::Written written;  // page 0's cells written since the wait before
    };
    // One entry for each blocking wait, in order. The first shows the screen before a key typed
    // behind later() has arrived, entry i the effect of the key delivered at wait i - 1.
    std::vector<Wait> seen;

  protected:
    // Records before handing on to the base class, so the entry shows what the editor left on the
    // screen and not yet the effect of the keys about to be collected. Polls that do not wait
    // leave no entry.
    void collectKeys(bool wait) override {
        if (wait)
            seen.push_back({video().cursorShape, video().cursor, video().takeWritten(0, read_)});
        ScriptedPc::collectKeys(wait);
    }

  private:
    // Carries the reading position from one wait to the next, which makes each Wait's written
    // cells a difference and not a total. Clearing seen does not reset it.
    pc::TextVideo::Reading read_;
};

// Differs from every exit code expected below, so an exit variable still holding it was not
// written.
constexpr int16_t untouched = -7;

// The sixteen variables of a caller, with the values the edit form passes.
struct Field {
    std::string source;
    std::string result;
    // The cursor shapes hold the start scan line in the high byte and the end scan line in the low
    // one, so the insert cursor (4 to 7) is taller than the overwrite cursor (6 to 7).
    int16_t attribute = 0x71, overwriteCursor = 0x0607, insertCursor = 0x0407, fill = ' ';
    // Row and column count from 1, pages from 0. Text memory counts from 0 throughout, hence the
    // field's first cell is at row 4, column 24 there.
    int16_t row = 5, column = 25, page = 0;
    int16_t cursorKeysExit = 0, ctrlKeysExit = 0, acceptControlChars = 0;
    int16_t exitShift = untouched, exitScan = untouched, exitChar = untouched;
    // Used both ways: the start position goes in (0 asks for a search), the cursor's final
    // position or an error code from 257 on comes out.
    int16_t status = 1;
};

// The size of result is what gives the field its length, as no separate length is passed to the
// editor. It is filled with '?', which makes a result that was never written easy to tell.
Field field(std::string source, int length, int16_t start = 1) {
    Field f;
    f.source = std::move(source);
    f.result = std::string(static_cast<std::size_t>(length), '?');
    f.status = start;
    return f;
}

// A fresh PC, video and editor, so that keys, insert state and beeps of one case cannot reach the
// next. The members are initialised in the order declared, and the later ones are built from the
// earlier, so pc has to stay first.
struct Bench {
    RecordingPc pc;
    screen::DirectVideo video{pc.video()};
    fieldedit::FieldEditor editor{pc, video};

    // What the edit form does before the call.
    void paint(Field& f) { video.VideoWrite(f.source, f.page, f.row, f.column, f.attribute); }
    // Queues a whole script ahead of edit(), since the test gets no turn while the editor runs.
    // Keys that must arrive at a later wait need pc.later() called first.
    void play(const Script& script) {
        for (const Stroke& stroke : script) {
            if (stroke.text.empty()) {
                pc.type(stroke.key);
            } else {
                pc.typeText(stroke.text);
            }
        }
    }
    // Runs one complete edit and leaves its outputs in f. The script has to contain a key that
    // ends the edit, unless the call is one the editor rejects.
    void edit(Field& f) {
        editor(f.source, f.attribute, f.overwriteCursor, f.insertCursor, f.fill, f.row, f.column,
               f.page, f.cursorKeysExit, f.ctrlKeysExit, f.acceptControlChars, f.exitShift,
               f.exitScan, f.exitChar, f.result, f.status);
    }
    // Raw CP437 cells from a field's first cell on, continuing on the next row.
    std::string cells(const Field& f, int count) const {
        // A cell takes two bytes, the character and then its attribute, hence the step of 2.
        // Memory runs on from row to row, so a field that starts at column 78 has its fourth cell
        // at column 1 of the next row without special handling.
        std::string out;
        const int first = pc::TextVideo::offsetOf(f.page, f.row - 1, f.column - 1);
        for (int i = 0; i < count; ++i) out += static_cast<char>(pc.video().memory[first + 2 * i]);
        return out;
    }
    // Index counts from 0 at the field's first cell; the attribute is the byte after the
    // character.
    uint8_t attributeOfCell(const Field& f, int index) const {
        return pc.video()
            .memory[pc::TextVideo::offsetOf(f.page, f.row - 1, f.column - 1) + 2 * index + 1];
    }
};

// Exactly ten characters: in a field of 10 there is no blank at the end to spare. The space is at
// position 5, S at 6, H at 10, and 11 is the position past the end.
const std::string johnSmith = "JOHN SMITH";

// ---------------------------------------------------------------------------

TEST(FieldEditorTest, RejectsBadCallsInOrderAndTouchesNothing) {
    struct Case {
        const char* name;
        std::string source;
        int length;
        int16_t page;
        int16_t status;
    };
    // The checks run in a fixed order: length (257), then page (259), then source size (258). The
    // last two cases break two rules at once to pin that order. Page -1 is 65535 when read as
    // unsigned and so fails the same test as page 4.
    const Case cases[] = {
        {"field length 0", "", 0, 0, 257},
        {"field length 256", "", 256, 0, 257},
        {"page 4", "AB", 3, 4, 259},
        {"page -1 is above 3 unsigned", "AB", 3, -1, 259},
        {"source of 6 for a field of 3", "ABCDEF", 3, 0, 258},
        {"length 0 on page 4: the length decides", "", 0, 4, 257},
        {"too long on page 4: the page decides", "ABCDEF", 3, 4, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field(c.source, c.length);
        f.page = c.page;
        // This Esc is bait: it has to be still waiting after the rejected call.
        bench.play({k::esc});
        const Field before = f;
        // A full copy taken before the call, so that memory and cursor can be compared afterwards.
        const pc::TextVideo screenBefore = bench.pc.video();

        bench.edit(f);

        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.result, before.result);
        EXPECT_EQ(f.exitShift, untouched);
        EXPECT_EQ(f.exitScan, untouched);
        EXPECT_EQ(f.exitChar, untouched);
        EXPECT_EQ(bench.pc.video().memory, screenBefore.memory);
        EXPECT_EQ(bench.pc.video().cursorShape, screenBefore.cursorShape);
        EXPECT_EQ(bench.pc.video().cursor[0].column, screenBefore.cursor[0].column);
        EXPECT_TRUE(bench.pc.checkKey(true).has_value()) << "no key may be read";
        EXPECT_EQ(bench.pc.speakerRuns(), 0);
    }
}

// Each case plays a script ending in Esc and checks the returned text, the final position, the
// beeps and the screen. Result and screen can differ: the result gets a NUL after its last
// non-blank character, while the screen goes on showing a blank there.
TEST(FieldEditorTest, KeyActions) {
    struct Case {
        const char* name;
        std::string source;
        int length;
        int16_t start;
        Script keys;
        // Literals with a NUL inside need the s suffix; converted from a plain literal, the string
        // would stop at the NUL and be too short.
        std::string result;
        // The cursor's position after the last key, from 1 to length + 1.
        int16_t status;
        int beeps;
        std::string screen;  // the field's cells afterwards
        int16_t fill = ' ';
        int16_t acceptControlChars = 0;
    };
    // clang-format off
    const Case cases[] = {
        {"overwrite types over the cursor",
         johnSmith, 10, 1, {"X", k::esc}, "XOHN SMITH", 2, 0, "XOHN SMITH"},
        {"insert into a full field loses the last character",
         johnSmith, 10, 1, {k::ins, "X", k::esc}, "XJOHN SMIT", 2, 0, "XJOHN SMIT"},
        {"insert in the middle",
         johnSmith, 10, 5, {k::ins, "X", k::esc}, "JOHNX SMIT", 6, 0, "JOHNX SMIT"},
        {"Del at 1, overwrite",
         johnSmith, 10, 1, {k::del, k::esc}, "OHN SMITH\0"s, 1, 0, "OHN SMITH "},
        {"Del at 1, insert",
         johnSmith, 10, 1, {k::ins, k::del, k::esc}, "OHN SMITH\0"s, 1, 0, "OHN SMITH "},
        {"Del on cell L",
         johnSmith, 10, 10, {k::del, k::esc}, "JOHN SMIT\0"s, 10, 0, "JOHN SMIT "},
        {"Backspace at 2 deletes at 1",
         johnSmith, 10, 2, {k::backspace, k::esc}, "OHN SMITH\0"s, 1, 0, "OHN SMITH "},
        {"Backspace at 2, insert",
         johnSmith, 10, 2, {k::ins, k::backspace, k::esc}, "OHN SMITH\0"s, 1, 0, "OHN SMITH "},
        {"Backspace and Left at 1 do nothing, silently",
         johnSmith, 10, 1, {k::backspace, k::left, k::esc}, johnSmith, 1, 0, johnSmith},
        {"typing into the last cell goes past the end",
         johnSmith, 10, 10, {"Z", k::esc}, "JOHN SMITZ", 11, 0, "JOHN SMITZ"},
        {"past the end a character beeps and is dropped; Backspace erases the last",
         johnSmith, 10, 10, {"Z", "Q", k::backspace, k::esc}, "JOHN SMIT\0"s, 10, 1, "JOHN SMIT "},
        {"typing past the end in insert mode beeps",
         johnSmith, 10, 11, {k::ins, "Q", k::esc}, johnSmith, 11, 1, johnSmith},
        {"Del past the end beeps",
         johnSmith, 10, 11, {k::del, k::esc}, johnSmith, 11, 1, johnSmith},
        {"Right moves on",
         johnSmith, 10, 1, {k::right, k::right, k::esc}, johnSmith, 3, 0, johnSmith},
        {"Right onto a fill character makes it a space",
         "AB", 5, 2, {k::right, k::esc}, "AB\0__"s, 3, 0, "AB __", '_'},
        {"Right on cell L beeps once",
         johnSmith, 10, 10, {k::right, k::esc}, johnSmith, 10, 1, johnSmith},
        {"Right past the end beeps twice",
         johnSmith, 10, 11, {k::right, k::esc}, johnSmith, 11, 2, johnSmith},
        {"Home",
         johnSmith, 10, 7, {k::home, k::esc}, johnSmith, 1, 0, johnSmith},
        {"End on a full field goes past the end",
         johnSmith, 10, 1, {k::end, k::esc}, johnSmith, 11, 0, johnSmith},
        {"End puts a space after the last character",
         "JOHN", 8, 1, {k::end, k::esc}, "JOHN\0___"s, 5, 0, "JOHN ___", '_'},
        {"End on an all-blank field stays",
         "          ", 10, 4, {k::end, k::esc}, "\0         "s, 4, 0, "          "},
        {"Ctrl-End clears from the cursor",
         johnSmith, 10, 3, {k::ctrlEnd, k::esc}, "JO\0       "s, 3, 0, "JO        "},
        {"Ctrl-End past the end changes nothing",
         johnSmith, 10, 11, {k::ctrlEnd, k::esc}, johnSmith, 11, 0, johnSmith},
        {"Ctrl-C and Ctrl-Break beep and the edit goes on",
         johnSmith, 10, 3, {key(0x2E03, ctrl), key(0x0000, ctrl), "X", k::esc}, "JOXN SMITH", 4, 2,
         "JOXN SMITH"},
        {"Ctrl-C code without Ctrl held is an ignored control character",
         johnSmith, 10, 3, {key(0x2E03), k::esc}, johnSmith, 3, 0, johnSmith},
        {"Tab and Ctrl-A are ignored silently",
         johnSmith, 10, 1, {k::tab, key(0x1E01, ctrl), k::esc}, johnSmith, 1, 0, johnSmith},
        {"accepted control characters are typed",
         johnSmith, 10, 1, {k::tab, k::esc}, "\tOHN SMITH", 2, 0, "\tOHN SMITH", ' ', 1},
        {"keypad digit and point with NumLock are typed",
         johnSmith, 10, 1, {key(0x4737), key(0x532E), k::esc}, "7.HN SMITH", 3, 0, "7.HN SMITH"},
        {"keypad 7 without NumLock is Home",
         johnSmith, 10, 6, {key(0x4700), k::esc}, johnSmith, 1, 0, johnSmith},
        {"grey minus and plus are typed",
         johnSmith, 10, 1, {key(0x4A2D), key(0x4E2B), k::esc}, "-+HN SMITH", 3, 0, "-+HN SMITH"},
        {"grey Left and Del act as the keypad's",
         johnSmith, 10, 5, {key(0x4BE0), key(0x53E0), k::esc}, "JOH SMITH\0"s, 4, 0, "JOH SMITH "},
        {"grey Ctrl-Right and Ctrl-End act as the keypad's",
         johnSmith, 10, 1, {key(0x74E0, ctrl), key(0x75E0, ctrl), k::esc}, "JOHN\0     "s, 6, 0,
         "JOHN      "},
        {"Ctrl with the separate Home types character 224",
         johnSmith, 10, 1, {key(0x77E0, ctrl), k::esc}, "\xE0OHN SMITH", 2, 0, "\xE0OHN SMITH"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field(c.source, c.length, c.start);
        f.fill = c.fill;
        f.acceptControlChars = c.acceptControlChars;
        // Needed because the editor does not draw the field on entry: for keys that change
        // nothing, the cells checked below are the ones painted here.
        bench.paint(f);
        bench.play(c.keys);

        bench.edit(f);

        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(bench.pc.speakerRuns(), c.beeps);
        EXPECT_EQ(bench.cells(f, c.length), c.screen);
        // Shows that the edit lasted to the end of the script and was not ended early by one of
        // the keys under test.
        EXPECT_EQ(f.exitScan, scan::esc) << "ended by Esc";
    }
}

// Only Esc is typed, so the status that comes back is the start position as the editor settled it.
TEST(FieldEditorTest, StartPosition) {
    struct Case {
        const char* name;
        std::string source;
        int length;
        int16_t fill;
        int16_t start;
        int16_t status;
    };
    // Start 0 searches for the first character that is neither a space nor the fill character:
    // "__X" with fill '_' gives 3. Other values are limited to length + 1 as unsigned numbers, so
    // that 99 and -1 (65535) both give 11 in a field of 10.
    const Case cases[] = {
        {"0: the first character that is not blank", "  JOHN", 8, ' ', 0, 3},
        {"0: the fill character counts as blank", "__X", 5, '_', 0, 3},
        {"0: an all-blank source starts at 1", "     ", 5, ' ', 0, 1},
        {"0: an empty source starts at 1", "", 5, ' ', 0, 1},
        {"0: only the source is searched", "  ", 5, '_', 0, 1},
        {"L + 1 is past the end", johnSmith, 10, ' ', 11, 11},
        {"above L + 1 is clamped", johnSmith, 10, ' ', 99, 11},
        {"negative is clamped as a large unsigned value", johnSmith, 10, ' ', -1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field(c.source, c.length, c.start);
        f.fill = c.fill;
        bench.paint(f);
        bench.play({k::esc});
        bench.edit(f);
        EXPECT_EQ(f.status, c.status);
    }
}

// "JOHN SMITH", two blanks, "X", two blanks: blanks in cells 5, 11, 12, 14, 15.
// With a fill character other than a space in those cells the moves are the same.
TEST(FieldEditorTest, WordMovesFromEveryPosition) {
    // Index 0 unused; index 16 is past the end (the end cell holds a NUL).
    const int wordRight[17] = {0, 6, 6, 6, 6, 5, 12, 12, 12, 12, 12, 11, 12, 15, 14, 15, 15};
    // Ctrl-Right goes one cell beyond the next blank: from 1 the blank is at 5, so it lands on 6;
    // from 6 it is at 11, so it lands on 12, itself a blank. Starting on a blank it stays.
    // Ctrl-Left goes one cell before the nearest blank on the left: from 11 that blank is at 5,
    // giving 4; with no blank it goes to 1. From 16 both give 15.
    const int wordLeft[17] = {0, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 10, 11, 11, 13, 15};
    for (const char blank : {' ', '_'}) {
        // Fifteen characters for a field of 15, so no cells are filled in by the editor and the
        // tables cover the whole field.
        std::string text = "JOHN SMITH  X  ";
        for (char& ch : text) {
            if (ch == ' ') ch = blank;
        }
        // Runs to 16, one more than the length, to include the position past the end.
        for (int start = 1; start <= 16; ++start) {
            for (const bool toRight : {true, false}) {
                SCOPED_TRACE(testing::Message() << (toRight ? "Ctrl-Right" : "Ctrl-Left")
                                                << " from " << start << ", fill '" << blank << "'");
                Bench bench;
                Field f = field(text, 15, static_cast<int16_t>(start));
                f.fill = blank;
                bench.paint(f);
                bench.play({toRight ? k::ctrlRight : k::ctrlLeft, k::esc});
                bench.edit(f);
                EXPECT_EQ(f.status, toRight ? wordRight[start] : wordLeft[start]);
                EXPECT_EQ(bench.pc.speakerRuns(), 0);
            }
        }
    }
}

// The editor looks for the last character that is neither a space, the fill character nor a NUL,
// and puts a NUL in the cell after it if there is one. The cells beyond keep their contents.
TEST(FieldEditorTest, TrimAtTheEnd) {
    struct Case {
        const char* name;
        std::string source;
        int length;
        int16_t fill;
        std::string result;
    };
    // In "AB _ " the last such character is B, so cell 3 becomes the NUL and "_ " stays behind it.
    // "JOHN" with a NUL already at 5 gets it in the same cell again, which is why editing a former
    // result does not alter it. With D in the last cell of "AB\0CD" there is no room for a NUL,
    // and the inner one is kept.
    const Case cases[] = {
        {"trailing spaces: a NUL after the last character", johnSmith + std::string(12, ' '), 22,
         ' ', "JOHN SMITH\0"s + std::string(11, ' ')},
        {"a full field comes back unchanged", johnSmith, 10, ' ', johnSmith},
        {"all blank: a NUL and blanks", "     ", 5, ' ', "\0    "s},
        {"a short source is filled first", "AB", 5, ' ', "AB\0  "s},
        {"the fill characters after the NUL stay", "AB", 5, '_', "AB\0__"s},
        {"spaces and fill characters are both blank", "AB _ ", 5, '_', "AB\0_ "s},
        {"an earlier result comes back as it was", "JOHN\0  "s, 7, ' ', "JOHN\0  "s},
        {"a NUL inside before a last character that is not blank", "AB\0CD"s, 5, ' ', "AB\0CD"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field(c.source, c.length);
        f.fill = c.fill;
        bench.paint(f);
        bench.play({k::esc});
        bench.edit(f);
        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.source, c.source) << "the source is never changed";
    }
}

// The scripts have no Esc added: the last key of each is the one that must end the edit, and its
// codes are those reported.
TEST(FieldEditorTest, ExitCodes) {
    struct Case {
        const char* name;
        Script keys;
        // The shift code adds 1 for each Shift held, 4 for Ctrl and 8 for Alt: both Shifts with
        // Alt give 1 + 1 + 8 = 10, Ctrl with Alt 12. Left and right Shift are not told apart.
        int16_t shift, scan, character;
        // When set, movement keys end the edit instead of moving the cursor; Ins and Del still
        // edit.
        int16_t cursorKeysExit = 0;
        // When set, Ctrl keys end the edit, even Ctrl-C, and the shift code leaves Alt out: Ctrl
        // with Alt gives 4 here, not 12.
        int16_t ctrlKeysExit = 0;
    };
    // Normalised means that a grey key reports the keypad's codes: 0x73E0 comes back as the scan
    // code of Ctrl-Left with character 0, not 224.
    const Case cases[] = {
        {"Enter", {k::enter}, 0, scan::enter, 13},
        {"keypad Enter (enhanced)", {key(0xE00D)}, 0, scan::greyKeypad, 13},
        {"Esc", {k::esc}, 0, scan::esc, 27},
        {"F1", {key(0x3B00)}, 0, scan::f1, 0},
        {"grey Up (character 224)", {key(0x48E0)}, 0, scan::up, 0},
        {"keypad Down", {key(0x5000)}, 0, scan::down, 0},
        {"grey PgDn", {key(0x51E0)}, 0, scan::pageDown, 0},
        {"Shift-F1 with the left Shift", {key(0x5400, leftShift)}, 1, 84, 0},
        {"Shift-F1 with the right Shift", {key(0x5400, rightShift)}, 1, 84, 0},
        {"F1 with both Shifts and Alt", {key(0x6800, leftShift | rightShift | alt)}, 10, 104, 0},
        {"Esc with Ctrl and Alt", {key(0x0100, ctrl | alt)}, 12, scan::esc, 0},
        {"Tab is ignored, Shift-Tab ends", {k::tab, key(0x0F00, leftShift)}, 1, scan::tab, 0},
        {"Ctrl-M acts as Enter", {key(0x320D, ctrl)}, 4, 50, 13},
        {"Ctrl-[ acts as Esc", {key(0x1A1B, ctrl)}, 4, 26, 27},
        {"Alt-X", {key(0x2D00, alt)}, 8, 45, 0},
        {"Ctrl-Home", {key(0x7700, ctrl)}, 4, scan::ctrlHome, 0},
        {"cursor keys exit: Ins, Del edit; Home ends",
         {k::ins, k::del, key(0x47E0)},
         0,
         scan::home,
         0,
         1},
        {"cursor keys exit: grey Ctrl-Right ends, normalised",
         {key(0x74E0, ctrl)},
         4,
         scan::ctrlRight,
         0,
         1},
        {"Ctrl keys exit: Ctrl-C ends", {key(0x2E03, ctrl)}, 4, scan::c, 3, 0, 1},
        {"Ctrl keys exit: no Alt part in the shift code",
         {key(0x0100, ctrl | alt)},
         4,
         scan::esc,
         0,
         0,
         1},
        {"Ctrl keys exit: codes are normalised", {key(0x73E0, ctrl)}, 4, scan::ctrlLeft, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field(johnSmith, 10);
        f.cursorKeysExit = c.cursorKeysExit;
        f.ctrlKeysExit = c.ctrlKeysExit;
        bench.paint(f);
        bench.play(c.keys);
        bench.edit(f);
        EXPECT_EQ(f.exitShift, c.shift);
        EXPECT_EQ(f.exitScan, c.scan);
        EXPECT_EQ(f.exitChar, c.character);
        // Covers Ctrl-C in particular, which beeps when it is not allowed to end the edit.
        EXPECT_EQ(bench.pc.speakerRuns(), 0);
    }
}

TEST(FieldEditorTest, CursorShapeAndPlaceWhileWaiting) {
    Bench bench;
    Field f = field(johnSmith, 10);
    bench.paint(f);
    // later() before each key holds it back until the editor waits again, which gives one recorded
    // wait for each key.
    bench.pc.later().type(k::right).later().type(k::ins).later().type(k::end).later().type(k::esc);

    bench.edit(f);

    struct Expected {
        uint16_t shape;
        uint8_t column;  // 0-based, on row 5
    };
    // The state before each of the four keys. Position 1 is column 24; Right moves to 25; Ins
    // changes the shape only; End on the full field goes to position 11, column 24 + 10 = 34, the
    // cell just after the field.
    const Expected expected[] = {{0x0607, 24}, {0x0607, 25}, {0x0407, 25}, {0x0407, 34}};
    // Has to stop the test on a mismatch, because the loop indexes seen by the expected entries.
    ASSERT_EQ(bench.pc.seen.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "wait " << i);
        EXPECT_EQ(bench.pc.seen[i].shape, expected[i].shape);
        EXPECT_EQ(bench.pc.seen[i].cursor[0].row, 4);
        EXPECT_EQ(bench.pc.seen[i].cursor[0].column, expected[i].column);
    }
    EXPECT_EQ(bench.pc.video().cursorShape, 0x1600) << "left hidden after the edit";
    EXPECT_EQ(bench.pc.video().cursor[0].column, 34) << "left where it was";
    EXPECT_EQ(f.status, 11);
}

TEST(FieldEditorTest, CursorContinuesOnTheNextRowOfItsPage) {
    Bench bench;
    Field f = field("ABCDE", 5, 4);
    f.page = 2;
    f.row = 7;
    f.column = 78;
    bench.paint(f);
    // The edit starts on cell 4, the first on the next row: cells 1 to 3 take columns 78 to 80 of
    // row 7. "X" replaces D and moves to cell 5, End goes on to position 6.
    bench.pc.later().typeText("X").later().type(k::end).later().type(k::esc);

    bench.edit(f);

    const uint8_t columns[] = {0, 1, 2};  // field cells 4, 5 and the end cell, on row 8
    ASSERT_EQ(bench.pc.seen.size(), std::size(columns));
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(testing::Message() << "wait " << i);
        EXPECT_EQ(bench.pc.seen[i].cursor[2].row, 7);
        EXPECT_EQ(bench.pc.seen[i].cursor[2].column, columns[i]);
        // Page 0's cursor must stay at its origin although page 2 is being edited.
        EXPECT_EQ(bench.pc.seen[i].cursor[0].row, 0) << "page 0's cursor is not moved";
        EXPECT_EQ(bench.pc.seen[i].cursor[0].column, 0);
    }
    EXPECT_EQ(bench.cells(f, 5), "ABCXE");
    EXPECT_EQ(bench.pc.cellsText(8, 1, 2), "  ") << "page 0 is not painted";
    EXPECT_EQ(f.result, "ABCXE");
}

TEST(FieldEditorTest, CursorPlacementWrapsEveryEightyColumns) {
    struct Case {
        int16_t column;
        int length;
        int16_t start;
        uint8_t row, cursorColumn;  // 0-based, the field on row 3
    };
    // The place is (column - 1) + (position - 1), split by 80. For column 50 and position 256 that
    // is 49 + 255 = 304, three rows and 64 columns on from row 2 (counted from 0): row 5, column
    // 64.
    const Case cases[] = {
        {25, 10, 1, 2, 24},  {78, 5, 3, 2, 79},  {78, 5, 4, 3, 0},    {78, 5, 6, 3, 2},
        {1, 200, 80, 2, 79}, {1, 200, 81, 3, 0}, {1, 200, 161, 4, 0}, {50, 255, 256, 5, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", position " << c.start);
        Bench bench;
        Field f = field("", c.length, c.start);
        f.row = 3;
        f.column = c.column;
        // Held back by later() so that the editor has to wait once, which is when the cursor is
        // recorded.
        bench.pc.later().type(k::esc);
        bench.edit(f);
        ASSERT_EQ(bench.pc.seen.size(), 1u);
        EXPECT_EQ(bench.pc.seen[0].cursor[0].row, c.row);
        EXPECT_EQ(bench.pc.seen[0].cursor[0].column, c.cursorColumn);
    }
}

// One bench serves all three calls, unlike in the other tests, as the insert state has to survive
// from one call to the next in the simulated keyboard.
TEST(FieldEditorTest, InsertStateIsCarriedByTheKeyboard) {
    Bench bench;
    const auto call = [&](const Script& keys) {
        Field f = field(johnSmith, 10);
        bench.paint(f);
        // Makes at(0) the first wait of the current call.
        bench.pc.seen.clear();
        // The keys arrive only after the first wait was recorded, so its cursor shape shows the
        // mode the call started in.
        bench.pc.later();
        bench.play(keys);
        bench.edit(f);
        return f.result;
    };

    call({k::ins, k::esc});
    EXPECT_EQ(bench.pc.seen.at(0).shape, 0x0607) << "first call starts in overwrite mode";

    EXPECT_EQ(call({"X", k::esc}), "XJOHN SMIT") << "second call starts in insert mode";
    EXPECT_EQ(bench.pc.seen.at(0).shape, 0x0407);

    // Insert mode is still on from the first call; Ins turns it off, so "X" replaces the J instead
    // of pushing it on.
    EXPECT_EQ(call({k::ins, "X", k::esc}), "XOHN SMITH");
    EXPECT_EQ(bench.pc.shiftState() & pc::shift::insert, 0) << "Ins switched the keyboard back";
    EXPECT_EQ(bench.pc.video().cursorShape, 0x1600);
}

// The field is painted with '#' so that a repaint shows; repainted cells take
// the low byte of the field attribute.
TEST(FieldEditorTest, WhichKeysRepaint) {
    struct Case {
        const char* name;
        std::string source;
        int16_t fill;
        int16_t start;
        Script keys;
        // A '#' stands for a cell the editor has not written.
        std::string screen;
        int beeps = 0;
    };
    // Keys that alter the field repaint it from its first cell up to the first NUL. With
    // "AB\0D\0", "X" paints only "XB"; Right then reaches the NUL, "Y" replaces it, and the
    // repaint runs on to cell 4, giving "XBYD#". Moves alone paint nothing, except where Right or
    // End turns a fill character into a space. Ctrl-End repaints even past the end, where it
    // changes no character.
    const Case cases[] = {
        {"an ending key", "AB", '_', 1, {k::esc}, "#####"},
        {"Home", "AB", '_', 3, {k::home, k::esc}, "#####"},
        {"Left", "AB", '_', 3, {k::left, k::esc}, "#####"},
        {"Ctrl-Left", "AB", '_', 3, {k::ctrlLeft, k::esc}, "#####"},
        {"Ctrl-Right", "AB", '_', 1, {k::ctrlRight, k::esc}, "#####"},
        {"Ins", "AB", '_', 1, {k::ins, k::esc}, "#####"},
        {"an ignored control character", "AB", '_', 1, {k::tab, k::esc}, "#####"},
        {"Right onto a character", "AB", '_', 1, {k::right, k::esc}, "#####"},
        {"Backspace at 1", "AB", '_', 1, {k::backspace, k::esc}, "#####"},
        {"Del past the end", "AB", '_', 6, {k::del, k::esc}, "#####", 1},
        {"End on an all-blank field", "", '_', 1, {k::end, k::esc}, "#####"},
        {"Right onto the fill character", "AB", '_', 2, {k::right, k::esc}, "AB __"},
        {"End", "AB", '_', 1, {k::end, k::esc}, "AB __"},
        {"Ctrl-End past the end", "AB", '_', 6, {k::ctrlEnd, k::esc}, "AB___"},
        {"Del", "AB", '_', 1, {k::del, k::esc}, "B____"},
        {"typing", "AB", '_', 1, {"X", k::esc}, "XB___"},
        {"a NUL in the field stops the repaint", "AB\0DE"s, '_', 1, {"X", k::esc}, "XB###"},
        {"a NUL fill character stops the repaint", "AB", 0, 1, {k::del, k::esc}, "B####"},
        {"a NUL typed over", "AB\0D\0"s, '_', 1, {"X", k::right, "Y", k::esc}, "XBYD#"},
        {"keys past the NUL",
         "A\0CDE"s,
         '_',
         3,
         {"X", "Y", k::left, k::left, k::left, "Z", k::esc},
         "AZXYE"},
        {"insert pushes the NUL on", "AB\0DE"s, '_', 1, {k::ins, "X", k::esc}, "XAB##"},
        {"insert over the NUL", "AB\0DE"s, '_', 3, {k::ins, "X", k::esc}, "ABX##"},
        {"Del pulls the NUL back", "ABC\0E"s, '_', 2, {k::del, k::esc}, "AC###"},
        {"Backspace after a repaint",
         "AB\0DE"s,
         '_',
         3,
         {"X", k::backspace, k::backspace, k::esc},
         "ADE__"},
        {"Ctrl-End fills over the NUL", "A\0CDE"s, '_', 2, {k::ctrlEnd, k::esc}, "A____"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field(c.source, 5, c.start);
        f.fill = c.fill;
        std::string hashes = "#####";
        int16_t paintAttribute = 0x07;
        bench.video.VideoWrite(hashes, f.page, f.row, f.column, paintAttribute);
        // The high byte is there to be ignored: repainted cells must show 0x71. It differs from
        // the 0x07 painted before, so a repaint shows in the attributes too.
        f.attribute = 0x1371;
        bench.play(c.keys);

        bench.edit(f);

        EXPECT_EQ(bench.cells(f, 5), c.screen);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(bench.attributeOfCell(f, i), c.screen[i] == '#' ? 0x07 : 0x71)
                << "cell " << i;
        }
        EXPECT_EQ(bench.pc.speakerRuns(), c.beeps);
    }
}

// Once the field is on the screen, a key writes only the cells it changed,
// so that whoever shows the screen compares no more than those.
TEST(FieldEditorTest, KeysWriteOnlyTheCellsTheyChange) {
    // A run of columns in one row, from first up to but not including end.
    struct Span {
        int row;  // 0-based, as text memory counts
        int first;
        int end;
    };
    struct Case {
        const char* name;
        int16_t column;
        int16_t start;
        Script keys;                             // each typed at a wait of its own
        std::vector<std::vector<Span>> written;  // at the wait after each key
    };
    // In the first case the field reads "XB" and "CDE" with the cursor on C when Ins and "Y" come.
    // Y and the three letters pushed on take cells 3 to 6, columns 26 to 29, hence {26, 30}.
    // Typing B over B writes nothing, as the cell already shows it. Esc has no entry, since no
    // wait follows it.
    const Case cases[] = {
        {"each key in turn",
         25,
         1,
         {"X", "B", k::ins, "Y", k::del, k::backspace, k::end, k::ctrlEnd, k::left, k::esc},
         {{{4, 24, 25}},  // X over A
          {},             // B over B
          {},             // Ins
          {{4, 26, 30}},  // Y pushes C D E one on; the fill cells after stay
          {{4, 27, 30}},  // Del pulls D E back
          {{4, 26, 29}},  // Backspace takes Y
          {{4, 28, 29}},  // End: the blank after E becomes a space
          {{4, 28, 29}},  // Ctrl-End: fill again
          {}}},
        {"a field that goes on on the next row",
         78,
         4,
         {"X", "Y", k::home, "Z", k::esc},
         {{{5, 0, 1}}, {{5, 1, 2}}, {}, {{4, 77, 78}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Field f = field("ABCDE", 8, c.start);
        f.fill = '_';
        f.column = c.column;
        // The whole field including its fill cells, so the screen agrees with the editor's text
        // from the start. Otherwise the first key's repaint would also write the cells that were
        // missing.
        std::string painted = "ABCDE___";
        bench.video.VideoWrite(painted, f.page, f.row, f.column, f.attribute);
        for (const Stroke& stroke : c.keys) {
            // Gives each key a wait of its own, so that the cells written can be put down to a
            // single key.
            bench.pc.later();
            bench.play({stroke});
        }

        bench.edit(f);

        ASSERT_EQ(bench.pc.seen.size(), c.keys.size());
        // Starts at 1 because entry 0 holds what was written before the first key, the painting
        // above included.
        for (std::size_t i = 1; i < bench.pc.seen.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "after key " << i - 1);
            const pc::TextVideo::Written& written = bench.pc.seen[i].written;
            // One bit for each row written. Comparing the whole mask at the end also catches
            // writes to rows that no span names, and for an empty list it demands that nothing was
            // written.
            pc::TextVideo::Rows rows = 0;
            for (const Span& span : c.written[i - 1]) {
                rows |= pc::TextVideo::Rows{1} << span.row;
                EXPECT_EQ(written.columns[static_cast<std::size_t>(span.row)].first, span.first);
                EXPECT_EQ(written.columns[static_cast<std::size_t>(span.row)].end, span.end);
            }
            EXPECT_EQ(written.rows, rows);
        }
    }
}

}  // namespace
