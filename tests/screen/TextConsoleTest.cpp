/*
 * Drives a text console against a scripted PC and checks what reaches the video cells, the cursor,
 * the key reads and the sound queue. Each fixture test gets a fresh pc and console, so colours,
 * cursor and screen carry over from step to step within a test but not between tests. Rows and
 * columns count from 1, on a screen of 25 by 80. The reprint test instead runs two consoles side
 * by side, each on its own PC, and compares their end states.
 */
#include <gtest/gtest.h>

#include "FatalMessage.h"
#include "failure/FatalError.h"
#include "pc/ScriptedPc.h"
#include "screen/TextConsole.h"

namespace {

class TextConsoleTest : public ::testing::Test {
  protected:
    // Declared before console, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    pc::ScriptedPc pc;
    screen::TextConsole console{pc};
};

TEST_F(TextConsoleTest, ColoursMakeTheCellAttribute) {
    struct Case {
        int foreground, background;
        // Foreground bits 0-3 stay, its value 16 becomes bit 7, and the background keeps three
        // bits in 4-6. So 17 on 7 is 01h + 70h + 80h = F1h, and background 9 gives the same 17h as
        // 1.
        uint8_t attribute;
    } cases[] = {{7, 1, 0x17}, {14, 1, 0x1E}, {15, 1, 0x1F},  {1, 7, 0x71},
                 {0, 0, 0x00}, {17, 7, 0xF1}, {31, 15, 0xFF}, {7, 9, 0x17}};
    for (const auto& c : cases) {
        console.setColor(c.foreground, c.background);
        console.clearScreen();
        // The last cell of the screen shows that clearing fills row 25 too, in the colours just
        // set.
        EXPECT_EQ(pc.attributeAt(25, 80), c.attribute) << c.foreground << " on " << c.background;
        EXPECT_EQ(console.row(), 1);
        EXPECT_EQ(console.column(), 1);
    }
}

TEST_F(TextConsoleTest, OutOfRangeValuesAreAnIllegalFunctionCall) {
    const auto illegal = [](auto&& call) {
        // Comparing the message number makes a different fatal error fail here as well.
        return testing_support::fatalMessageOf(call) == failure::message::illegalFunctionCall;
    };
    // Each call has one bad argument beside a good one; 32 and 16 lie just past the 31 and 15
    // accepted above.
    EXPECT_TRUE(illegal([&] { console.setColor(32, 1); }));
    EXPECT_TRUE(illegal([&] { console.setColor(7, 16); }));
    EXPECT_TRUE(illegal([&] { console.setCursor(26, 1); }));
    EXPECT_TRUE(illegal([&] { console.setCursor(1, 81); }));
    EXPECT_TRUE(illegal([&] { console.setCursor(0, 1); }));
    EXPECT_TRUE(illegal([&] { console.playTone(36, 1); }));
    EXPECT_TRUE(illegal([&] { console.playTone(1000, -0.1); }));
    EXPECT_TRUE(illegal([&] { console.playTone(1000, 65536); }));
}

TEST_F(TextConsoleTest, LineEndsAndWrapping) {
    // A text that does not fit the rest of its row starts on the next one.
    console.setCursor(3, 75);
    console.printText("0123456789", false);
    // Columns 75 to 80 are six cells, too few for ten characters, so nothing of the text may be
    // split off onto row 3.
    EXPECT_EQ(pc.cellsText(3, 75, 6), "      ");
    EXPECT_EQ(pc.cellsText(4, 1, 10), "0123456789");
    // Ending exactly in column 80 takes one row; the line end then goes on.
    console.setCursor(5, 71);
    console.printText("abcdefghij", true);
    EXPECT_EQ(pc.cellsText(5, 71, 10), "abcdefghij");
    // 71 + 10 - 1 = 80, so the text fills the row exactly; the line end must give row 6, not skip
    // on to 7.
    EXPECT_EQ(console.row(), 6);
    EXPECT_EQ(console.column(), 1);
    // Column 81 waits for the next character before moving on.
    console.setCursor(7, 80);
    console.printText("x", false);
    // The column may read 81 here although setCursor refuses that value.
    EXPECT_EQ(console.column(), 81);
    console.printText("y", false);
    EXPECT_EQ(pc.cellsText(8, 1, 1), "y");
}

TEST_F(TextConsoleTest, LineEndOnRowsTwentyFourAndTwentyFiveScrollsOnlyTheScrollingArea) {
    console.setCursor(1, 1);
    console.printText("top", false);
    console.setCursor(2, 1);
    console.printText("second", false);
    console.setCursor(25, 1);
    console.printText("footer", false);
    // A colour change before the scroll, so that the attribute of the freshly blanked row can be
    // told from the earlier ones.
    console.setColor(7, 1);
    console.setCursor(24, 1);
    console.printText("last", true);
    EXPECT_EQ(console.row(), 24);
    // One scroll moves everything in rows 1 to 24 up by one: "top" is lost, "second" goes from 2
    // to 1 and "last" from 24 to 23.
    EXPECT_EQ(pc.cellsText(1, 1, 6), "second");
    EXPECT_EQ(pc.cellsText(23, 1, 4), "last");
    EXPECT_EQ(pc.cellsText(24, 1, 4), "    ");
    EXPECT_EQ(pc.attributeAt(24, 1), 0x17);  // the new row in the current colours
    EXPECT_EQ(pc.cellsText(25, 1, 6), "footer");

    console.setCursor(25, 10);
    console.printText("!", true);
    // A line end on row 25 scrolls the same area again and leaves the cursor on 24, not 25; the
    // footer row itself stays put.
    EXPECT_EQ(console.row(), 24);
    EXPECT_EQ(pc.cellsText(22, 1, 4), "last");
    EXPECT_EQ(pc.cellsText(25, 1, 10), "footer   !");
}

TEST_F(TextConsoleTest, PrintNumberPutsTheDigitInColumnTwentyFive) {
    const struct {
        int16_t value;
        // A number takes a leading blank or minus sign and a trailing blank, so printing from
        // column 24 puts the first digit in 25.
        const char* text;
    } cases[] = {{3, " 3 "}, {8, " 8 "}, {-12, "-12 "}, {32767, " 32767 "}, {-32768, "-32768 "}};
    for (const auto& c : cases) {
        console.setCursor(4, 24);
        console.printNumber(c.value);
        EXPECT_EQ(pc.cellsText(4, 24, static_cast<int>(std::string(c.text).size())), c.text);
        EXPECT_EQ(console.row(), 5);
    }
}

// A text printed again: the screen and the cursors end as printText leaves
// them; only cells that already held the text in its colours go unwritten.
TEST(TextConsoleReprintTest, EndsAsPrintTextDoesWritingOnlyWhatDiffers) {
    const struct {
        const char* name;
        int row, column;
        int foreground;  // of the second print; the first is in 15
        const char* before;
        const char* again;
        bool lineEnd;
        // Whether the reprint must report written rows. Scrolling changes cells even when the text
        // is the same; an empty text touches none, though its line end still moves the cursor.
        // From column 78 only three cells are left, so "abcdef" goes to row 7.
        bool written;
    } cases[] = {
        {"the same text in the same colours", 5, 25, 15, "Ines", "Ines", true, false},
        {"the same text in other colours", 5, 25, 14, "Ines", "Ines", true, true},
        {"another text", 5, 25, 15, "Ines", "Inez", true, true},
        {"a longer text", 5, 25, 15, "Ines", "Inessa", false, true},
        {"the same text on the last scrolling row, which scrolls", 24, 1, 15, "last", "last", true,
         true},
        {"a text past the row's end", 6, 78, 15, "abcdef", "abcdef", true, true},
        {"an empty text", 7, 3, 15, "x", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::ScriptedPc printed;
        pc::ScriptedPc reprinted;
        screen::TextConsole printing(printed);
        screen::TextConsole reprinting(reprinted);
        pc::TextVideo::Reading reading;
        // Both consoles get the same history, so any later difference comes from the final print
        // alone.
        for (screen::TextConsole* console : {&printing, &reprinting}) {
            console->setColor(15, 1);
            console->setCursor(c.row, c.column);
            console->printText(c.before, false);
            console->setColor(c.foreground, 1);
            console->setCursor(c.row, c.column);
        }
        // Takes the rows the setup wrote off the record, so that the last check sees only what
        // reprintText wrote.
        reprinted.video().takeWritten(0, reading);
        printing.printText(c.again, c.lineEnd);
        reprinting.reprintText(c.again, c.lineEnd);
        EXPECT_TRUE(reprinted.video().memory == printed.video().memory);
        EXPECT_EQ(reprinting.row(), printing.row());
        EXPECT_EQ(reprinting.column(), printing.column());
        EXPECT_EQ(reprinted.video().cursor[0].row, printed.video().cursor[0].row);
        EXPECT_EQ(reprinted.video().cursor[0].column, printed.video().cursor[0].column);
        EXPECT_EQ(reprinted.video().takeWritten(0, reading).rows != 0, c.written);
    }
}

TEST_F(TextConsoleTest, ReadKeyNeverWaitsAndGivesPcKeyTexts) {
    EXPECT_EQ(console.readKey(), "");
    pc.typeText("e")
        .type(pc::Key::Esc)
        .type(pc::Key::F1)
        .type(pc::Key::Up)
        .type(pc::Key::F12)
        .type(pc::Key::KeypadEnter);
    EXPECT_EQ(console.readKey(), "e");
    EXPECT_EQ(console.readKey(), "\x1B");
    // Keys without a character read as a zero byte and a scan code. The length 2 is needed because
    // a plain literal would end at that zero.
    EXPECT_EQ(console.readKey(), std::string("\0\x3B", 2));
    EXPECT_EQ(console.readKey(), std::string("\0\x48", 2));
    EXPECT_EQ(console.readKey(), std::string("\0\x86", 2));
    EXPECT_EQ(console.readKey(), "\r");
    EXPECT_EQ(console.readKey(), "");
}

TEST_F(TextConsoleTest, PlayToneQueuesTicksAsMilliseconds) {
    console.playTone(1000, 0.27);
    ASSERT_EQ(pc.sounds.size(), 1u);
    EXPECT_EQ(pc.sounds[0].kind, pc::ScriptedPc::SoundEvent::Queue);
    // A tick is about 54.93 ms, at some 18.2 a second: 0.27 * 54.93 = 14.83.
    EXPECT_NEAR(pc.sounds[0].milliseconds, 14.83, 0.01);
}

}  // namespace
