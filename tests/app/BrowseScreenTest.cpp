// The browse screen on the scripted PC, cell for cell, against a picture of
// the screen built here from the layout tables (not from the program's code).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "RecordBytes.h"
#include "TempDir.h"
#include "app/HallOfFameEditor.h"
#include "app/RepeatedText.h"
#include "pc/Cp437.h"
#include "pc/ScriptedPc.h"

using testing_support::TempDir;

namespace {

using app::repeated;

// A text attribute holds the background in its high four bits and the foreground in the low four,
// so all three are on blue: 0x17 light grey, 0x1E yellow, 0x1F bright white.
constexpr uint8_t grey = 0x17, yellow = 0x1E, white = 0x1F;

// A hall of fame whose pilot n (1-8) has a name of its own and fields that differ.
std::vector<uint8_t> fixture() {
    using testing_support::recordBytes;
    // The explicit lengths keep the code 0 inside the names: "\0XYZ" without its 4 would be an
    // empty string. Pilot 2 has a full 22-character name and no code 0, pilot 3 a name that ends
    // before its first letter. The flags 0x7F and 0x80 set all of the seven shown flags and none
    // of them, as bit 7 appears in no field.
    return testing_support::hallOfFame({
        recordBytes(std::string("JOHN SMITH\0", 11), 123456, 789, 3, 0xD5, 2, 4),
        recordBytes("ABCDEFGHIJKLMNOPQRSTUV", 2147483647, -32768, 200, 0x7F, 4, 0),
        recordBytes(std::string("\0XYZ", 4), -2147483648, 32767, 6, 0x80, 0, 3),
    });
}

// The expected picture, one byte and one attribute per cell. CP437 has a single byte for each
// character, so a string index is a column, which UTF-8 would not give.
struct Screen {
    std::array<std::string, 25> rows;  // CP437
    std::array<std::array<uint8_t, 80>, 25> attributes{};

    Screen() {
        for (auto& row : rows) row.assign(80, ' ');
        for (auto& row : attributes) row.fill(grey);
    }
    // Row and column count from 1, as on the screen. The text is converted before it is placed, so
    // "═", three bytes of UTF-8, takes one cell. Nothing checks the bounds: a text must end by
    // column 80. A later put replaces what an earlier one left.
    void put(int row, int column, std::string_view utf8, uint8_t attribute) {
        const std::string text = pc::utf8ToCp437(utf8);
        for (std::size_t i = 0; i < text.size(); ++i) {
            rows[row - 1][column - 1 + i] = text[i];
            attributes[row - 1][column - 1 + i] = attribute;
        }
    }
};

// Everything that stays the same for all pilots. The value cells from column 25 stay blank and
// grey here until putPilot fills them.
Screen staticScreen() {
    Screen screen;
    screen.put(1, 16, "SKYREACHVANGUARD  Hall of Fame Editor V 1.0", grey);
    screen.put(3, 1, repeated("═", 80), yellow);
    screen.put(4, 5, "Pilot Number.......", grey);
    screen.put(4, 27, "of 8", grey);
    screen.put(4, 51, "        RANK         ", yellow);
    const char* labels[] = {"Pilot's Name.......", "Rank..............."};
    screen.put(5, 5, labels[0], grey);
    screen.put(6, 5, labels[1], grey);
    screen.put(8, 5, "STATUS:            ", yellow);
    screen.put(9, 5, "  Retired..........", grey);
    screen.put(9, 27, "─╖", grey);
    screen.put(10, 5, "  Dead.............", grey);
    // The bracket beside the flags runs down column 28 from row 9 to row 17. Rows 12 and 13 are
    // left out because their legend texts bring their own "║".
    for (int row : {10, 11, 14, 15, 16}) screen.put(row, 28, "║", grey);
    screen.put(12, 5, "MEDALS:            ", yellow);
    screen.put(12, 28, "║  0 - NO", grey);
    screen.put(13, 5, "  Airman's Medal...", grey);
    screen.put(13, 28, "║  1 - YES", grey);
    screen.put(14, 5, "  Flying Cross.....", grey);
    screen.put(14, 45, " DIFFICULTY", yellow);
    screen.put(14, 61, "    THEATER  ", yellow);
    screen.put(15, 5, "  Silver Star......", grey);
    screen.put(16, 5, "  Air Force Cross..", grey);
    screen.put(17, 5, "  Medal of Honor...", grey);
    screen.put(17, 27, "─╜", grey);
    screen.put(19, 5, "Difficulty.........", grey);
    screen.put(20, 5, "Theater............", grey);
    screen.put(21, 5, "Total Score........", grey);
    screen.put(21, 37, "0 to 2,147,483,647", grey);
    screen.put(22, 5, "Best Mission.......", grey);
    screen.put(22, 37, "0 to 32,767", grey);
    const char* ranks[] = {"0 - 2nd Lieutenant    ", "1 - 1st Lieutenant    ",
                           "2 - Captain           ", "3 - Major             ",
                           "4 - Lieutenant Colonel", "5 - Colonel           ",
                           "6 - General           "};
    for (int i = 0; i < 7; ++i) screen.put(5 + i, 51, ranks[i], grey);
    const char* difficulties[] = {"0 - Rookie      ", "1 - Pilot       ", "2 - Veteran     ",
                                  "3 - Ace         ", "4 - Demo        "};
    const char* theaters[] = {"0 - Libya       ", "1 - Persian Gulf", "2 - Vietnam     ",
                              "3 - Middle East ", "4 - Other Areas "};
    for (int i = 0; i < 5; ++i) {
        screen.put(15 + i, 45, difficulties[i], grey);
        screen.put(15 + i, 61, theaters[i], grey);
    }
    screen.put(24, 1, repeated("═", 80), yellow);
    // The text is 56 cells long and covers columns 12 to 67; the rest of row 25 stays grey.
    screen.put(25, 12, " ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot ", white);
    return screen;
}

// The texts exactly as printed, padding included. Their length decides how many cells turn white,
// so "789  " claims five cells while a rank of "6" claims one and leaves the next two alone.
struct PilotTexts {
    int number;
    std::string name, rank, retired, dead, airman, flying, silver, airForce, honor, difficulty,
        theater, score, best;
};

void putPilot(Screen& screen, const PilotTexts& p) {
    screen.put(4, 24, " " + std::to_string(p.number) + " ", white);
    // Screen row and text of each field. Rows 7, 8, 11, 12 and 18 hold no value and are absent.
    // The pointers refer into p and are used only within this call.
    const std::pair<int, const std::string*> values[] = {
        {5, &p.name},     {6, &p.rank},    {9, &p.retired},   {10, &p.dead},  {13, &p.airman},
        {14, &p.flying},  {15, &p.silver}, {16, &p.airForce}, {17, &p.honor}, {19, &p.difficulty},
        {20, &p.theater}, {21, &p.score},  {22, &p.best},
    };
    for (const auto& [row, text] : values) screen.put(row, 25, *text, white);
}

// Takes the picture by value because it writes the credit line read from the screen into its own
// copy.
void expectScreen(const pc::ScriptedPc& pc, Screen expected) {
    // The credit line's words are free; its place and colours are checked.
    expected.put(2, 16, pc.cellsText(2, 16, 40), grey);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(pc.rowText(row), pc::cp437ToUtf8(expected.rows[row - 1])) << "row " << row;
        for (int column = 1; column <= 80; ++column) {
            if (pc.attributeAt(row, column) != expected.attributes[row - 1][column - 1]) {
                ADD_FAILURE() << "attribute at row " << row << ", column " << column << ": "
                              << std::hex << int(pc.attributeAt(row, column)) << " instead of "
                              << int(expected.attributes[row - 1][column - 1]);
                // One report per row is enough: a wrongly coloured row would otherwise give up to
                // 80 failures.
                break;
            }
        }
    }
}

class BrowseScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::writeBytes(dir.file("HALLFAME"), fixture()); }

    // Runs the program until the script runs out.
    void runUntilIdle() {
        // The editor is given no path, so the working directory is what leads it to this test's
        // HALLFAME.
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc);
        // The exception is the expected way out, since no script here ends the program itself. The
        // editor is gone afterwards, but pc is a member and still holds the screen for the checks.
        EXPECT_THROW(editor.run(), pc::ScriptExhausted);
    }

    TempDir dir;
    pc::ScriptedPc pc;
};

// Pilot 1 of the fixture as shown. Flags 0xD5 have bits 0, 2, 4, 6 and 7 set, which gives the
// alternating ones and zeros. The last two arguments of recordBytes are theater, then difficulty,
// so its 2, 4 appear here as "4", "2".
const PilotTexts pilot1{1,
                        "JOHN SMITH            ",
                        "3",
                        "1",
                        "0",
                        "1",
                        "0",
                        "1",
                        "0",
                        "1",
                        "4",
                        "2",
                        "123456    ",
                        "789  "};

// expectScreen copies the credit text from the screen, so an empty credit line would pass it. That
// is why the text is also checked here for something other than blanks.
TEST_F(BrowseScreenTest, FirstPilotCellForCell) {
    runUntilIdle();
    Screen expected = staticScreen();
    putPilot(expected, pilot1);
    expectScreen(pc, expected);
    // The credit line: 40 characters from column 16 in light grey on blue.
    EXPECT_NE(pc.cellsText(2, 16, 40).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(pc.cellsText(2, 56, 25), std::string(25, ' '));
    for (int column = 16; column < 56; ++column) EXPECT_EQ(pc.attributeAt(2, column), grey);
}

TEST_F(BrowseScreenTest, FieldsAtTheirLimits) {
    pc.typeText(" ");
    runUntilIdle();
    // The best mission has five cells, so -32768 loses its last digit and shows as "-3276". The
    // score 2147483647 fills its ten cells exactly.
    Screen expected = staticScreen();
    // A 22-character name without a code 0 shows whole; a 3-digit rank is 3 cells.
    putPilot(expected, {2, "ABCDEFGHIJKLMNOPQRSTUV", "200", "1", "1", "1", "1", "1", "1", "1", "0",
                        "4", "2147483647", "-3276"});
    expectScreen(pc, expected);
}

TEST_F(BrowseScreenTest, ShorterTextsLeaveThePreviousPilotsDigits) {
    pc.typeText("  ");
    runUntilIdle();
    Screen expected = staticScreen();
    // The code 0 at the start of the name hides XYZ and leaves 22 blanks. The score -2147483648
    // has eleven characters and is cut to ten.
    putPilot(expected, {3, std::string(22, ' '), "6", "0", "0", "0", "0", "0", "0", "0", "3", "0",
                        "-214748364", "32767"});
    // Rank 200 from pilot 2 is overprinted by a one-digit rank only.
    expected.put(6, 26, "00", white);
    expectScreen(pc, expected);
}

TEST_F(BrowseScreenTest, SpaceStepsThroughEightPilotsAndWraps) {
    for (int pressed = 1; pressed <= 8; ++pressed) {
        SCOPED_TRACE("spaces pressed: " + std::to_string(pressed));
        pc::ScriptedPc fresh;
        for (int i = 0; i < pressed; ++i) fresh.typeText(" ");
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(fresh);
        EXPECT_THROW(editor.run(), pc::ScriptExhausted);
        // One space gives pilot 2, seven give pilot 8, and the eighth gives 8 % 8 + 1 = 1.
        const int shown = pressed % 8 + 1;
        EXPECT_EQ(fresh.cellsText(4, 24, 3), " " + std::to_string(shown) + " ");
        // Pilots 1 to 3 have the fixture's own names; from 4 on the name is "Pilot" and the
        // number.
        if (shown >= 4) {
            EXPECT_EQ(fresh.cellsText(5, 25, 8), "Pilot " + std::to_string(shown) + " ");
        }
    }
    // The eighth space shows pilot 1 read from position 3 again.
    pc::ScriptedPc wrapped;
    wrapped.typeText("        ");
    testing_support::ScopedChdir in(dir.path());
    app::HallOfFameEditor editor(wrapped);
    EXPECT_THROW(editor.run(), pc::ScriptExhausted);
    EXPECT_EQ(wrapped.cellsText(5, 25, 22), "JOHN SMITH            ");
    // One-digit ranks since pilot 2 leave the last two digits of its 200 behind.
    EXPECT_EQ(wrapped.cellsText(6, 25, 3), "300");
}

// The whole screen is compared with the one shown before any key, so a key that moved to another
// pilot or left a stray cell would fail.
TEST_F(BrowseScreenTest, OtherKeysOnlyReprintTheFooter) {
    pc.type(pc::Key::F5).type(pc::Key::Up).typeText("x").type(pc::Key::Enter).type(pc::Key::F11);
    runUntilIdle();
    Screen expected = staticScreen();
    putPilot(expected, pilot1);
    expectScreen(pc, expected);
}

// Writes cells behind the program's back the first time it waits for a key
// with none typed, as a screen may be changed by more than the editor.
class ScribblingPc : public pc::ScriptedPc {
  public:
    void (*scribble)(pc::TextVideo&) = nullptr;

  protected:
    // An empty buffer at a wait means the program has finished drawing the current pilot. The
    // exchange clears the pointer before the call, so the scribbling happens once; the base class
    // then goes on to deliver the next scripted key.
    void collectKeys(bool wait) override {
        if (wait && !keyBuffered() && scribble) std::exchange(scribble, nullptr)(video());
        ScriptedPc::collectKeys(wait);
    }
};

// Two pilots alike but for their names, so that a space leaves most texts
// where they are: whatever was written over a text while the first pilot was
// shown is printed again with the second.
TEST_F(BrowseScreenTest, TextsWrittenOverSinceTheyWereShownArePrintedAgain) {
    using testing_support::recordBytes;
    // Replaces the file that SetUp wrote.
    testing_support::writeBytes(dir.file("HALLFAME"),
                                testing_support::hallOfFame({
                                    recordBytes("FIRST", 123456, 789, 3, 0xD5, 2, 4),
                                    recordBytes("SECOND", 123456, 789, 3, 0xD5, 2, 4),
                                }));
    // The setCell positions count from 0: 5, 24 is row 6, column 25, the rank, and 21, 28 is row
    // 22, column 29, the fifth and last cell of the best mission. The colours-only case writes the
    // "1" already there, so that comparing characters alone would miss it.
    struct Case {
        const char* name;
        void (*scribble)(pc::TextVideo&);
    } cases[] = {
        {"nothing", nullptr},
        {"a rank", [](pc::TextVideo& v) { v.setCell(0, 5, 24, '9', white); }},
        {"a medal", [](pc::TextVideo& v) { v.setCell(0, 12, 24, '0', white); }},
        {"a medal's colours only", [](pc::TextVideo& v) { v.setCell(0, 14, 24, '1', grey); }},
        {"the best mission's last cell",
         [](pc::TextVideo& v) { v.setCell(0, 21, 28, 'x', white); }},
        {"the footer", [](pc::TextVideo& v) { v.setCells(0, 24, 20, "xyz", white); }},
        {"every field's row",
         [](pc::TextVideo& v) {
             // Covers screen rows 5 to 22. In the rows without a value this cell is already a grey
             // blank, so nothing changes there.
             for (int row = 4; row < 22; ++row) v.setCell(0, row, 24, ' ', grey);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScribblingPc scribbled;
        scribbled.scribble = c.scribble;
        // later() holds the space back until the program waits. Typed at once, it would already be
        // buffered and the scribbling would miss the first pilot's screen.
        scribbled.later().typeText(" ");
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(scribbled);
        EXPECT_THROW(editor.run(), pc::ScriptExhausted);
        Screen expected = staticScreen();
        // Only number and name differ from pilot 1, so the expected screen has no trace of the
        // scribbling in any of the cases.
        PilotTexts second = pilot1;
        second.number = 2;
        second.name = "SECOND                ";
        putPilot(expected, second);
        expectScreen(scribbled, expected);
    }
}

}  // namespace
