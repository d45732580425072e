/*
 * Checks how text written straight into a PC's text memory lands there: which cells take a
 * character and an attribute, and which writes leave memory as it was. DirectVideo is given rows
 * and columns counted from 1 and pages from 0, while pc::TextVideo counts all three from 0. Most
 * tests write through the fixture and read the cells back from its ScriptedPc. The longest one
 * instead compares each way of writing with a plain model that computes offsets, both in memory
 * and in what a reader is told.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/ScriptedPc.h"
#include "screen/DirectVideo.h"
#include "screen/TextConsole.h"

namespace {

TEST(MakeAttributeTest, ForegroundAboveFifteenBlinks) {
    const struct {
        // The background counts 16 and a foreground from 16 to 31 adds 0x80 to its low four bits:
        // 17 on 7 is 1 + 0x80 + 0x70 = 0xF1. In the last case 0xFFEF + 0x80 is 0x1006F, of which
        // 16 bits keep 0x006F.
        int16_t foreground, background, attribute;
    } cases[] = {{1, 7, 0x71},
                 {17, 7, 0xF1},
                 {15, 0, 0x0F},
                 {16, 0, 0x80},
                 {7, 1, 0x17},
                 // Out of the callers' ranges the value is not reduced to a byte.
                 {15, 16, 0x10F},
                 {-1, 0, static_cast<int16_t>(0xFFEF + 0x80)}};
    for (auto c : cases) {
        int16_t attribute = 0;
        screen::MakeAttribute(attribute, c.foreground, c.background);
        EXPECT_EQ(static_cast<uint16_t>(attribute), static_cast<uint16_t>(c.attribute))
            << c.foreground << " on " << c.background;
    }
}

class DirectVideoTest : public ::testing::Test {
  protected:
    void write(std::string text, int16_t page, int16_t row, int16_t column,
               int16_t attribute = 0x71) {
        video.VideoWrite(text, page, row, column, attribute);
    }
    // Must stay above video, which is built on pc.video(): members are initialised in the order
    // they are declared.
    pc::ScriptedPc pc;
    screen::DirectVideo video{pc.video()};
};

TEST_F(DirectVideoTest, VideoWriteStoresEveryCharacterIncludingCodeZero) {
    // The length is given because a string made from the literal alone would end at the zero, as
    // "ab".
    write(std::string("ab\0d", 4), 0, 5, 25);
    EXPECT_EQ(pc.characterAt(5, 25), 'a');
    EXPECT_EQ(pc.characterAt(5, 27), 0);
    EXPECT_EQ(pc.characterAt(5, 28), 'd');
    for (int column = 25; column < 29; ++column) EXPECT_EQ(pc.attributeAt(5, column), 0x71);
    // 0x07 is what a cell holds before any write, so the text ended with its fourth cell.
    EXPECT_EQ(pc.attributeAt(5, 29), 0x07);
    EXPECT_EQ(video.DetectVideoAdapter(), screen::DirectVideo::colourSegment);
}

TEST_F(DirectVideoTest, PagesAboveThreeAndEmptyTextsWriteNothing) {
    const auto before = pc.video().memory;
    write("x", 4, 1, 1);
    write("x", -1, 1, 1);
    write("", 0, 1, 1);
    // All of memory is compared, so a refused write that strayed to another page would show too.
    EXPECT_EQ(pc.video().memory, before);
    write("p", 3, 1, 1);
    EXPECT_EQ(pc.video().character(3, 0, 0), 'p');
    EXPECT_EQ(pc.characterAt(1, 1), ' ');
}

TEST_F(DirectVideoTest, LongTextContinuesOnTheNextRow) {
    // Columns 76 to 80 take the first five characters; the rest start row 2.
    write("0123456789", 0, 1, 76);
    EXPECT_EQ(pc.cellsText(1, 76, 5), "01234");
    EXPECT_EQ(pc.cellsText(2, 1, 5), "56789");
}

TEST_F(DirectVideoTest, VideoWriteBufferStopsAtCodeZeroAndHonoursTheCount) {
    const std::vector<uint8_t> cells{'a', 'b', 0, 'd'};
    // Row and column come before the page here, while VideoWrite takes the page first. The code 0
    // ends the text without being stored, so column 12 keeps its attribute.
    video.VideoWriteBuffer(6, 10, 0, 0x1F, cells);
    EXPECT_EQ(pc.cellsText(6, 10, 4), "ab  ");
    EXPECT_EQ(pc.attributeAt(6, 12), 0x07);
    video.VideoWriteBuffer(7, 1, 0, 0x1F, std::span(cells).first(1));
    EXPECT_EQ(pc.cellsText(7, 1, 2), "a ");
    video.VideoWriteBuffer(8, 1, 0, 0x1F, {});
    EXPECT_EQ(pc.attributeAt(8, 1), 0x07);
}

// Whatever the place, the cells land where storing them one by one puts
// them (the next row, the next page, wrapping at 64 KiB, clipped past text
// memory), and the renderer is told of the same cells.
TEST_F(DirectVideoTest, RunsLandWhereCellByCellStoresPutThem) {
    const struct {
        int16_t page, row, column;
        std::string text;
    } cases[] = {
        {0, 5, 25, "Tomas Vrell           "},
        {0, 1, 1, std::string(80, '=')},
        {0, 1, 76, "0123456789"},
        {1, 25, 78, "abcdef"},
        {3, 25, 80, "xyz"},
        {0, 26, 1, "below the screen"},
        {1, 0, 1, "above the screen"},
        {2, 25, 80, "z"},
        {3, 100, 1, std::string(200, 'c')},
        {0, 1, -1, "ab"},
        {0, 410, 1, "wraps at the end"},
        {2, 13, 41, std::string("a\0b", 3)},
        {0, 7, 30, "q"},
        {3, 25, 80, "r"},
        {0, 1, 81, "s"},
        {1, 26, 1, "t"},
        {0, 0, 80, "u"},
        {2, 5, 0, "v"},
        {0, 410, 1, "w"},
    };
    enum class Way { text, buffer, cell };
    for (const auto& c : cases) {
        for (const Way way : {Way::text, Way::buffer, Way::cell}) {
            // The one-cell form is for a single character other than code 0.
            if (way == Way::cell && (c.text.size() != 1 || c.text[0] == 0)) continue;
            // Also true for the one-cell way, without effect: that branch is tested first below,
            // and its character is never code 0.
            const bool buffer = way != Way::text;
            SCOPED_TRACE(c.text + (way == Way::buffer ? " (buffer)"
                                   : way == Way::cell ? " (cell)"
                                                      : ""));
            pc::ScriptedPc written;
            pc::ScriptedPc oneByOne;
            pc::TextVideo::Reading readWritten;
            pc::TextVideo::Reading readOneByOne;
            // Both readers look once before the writes, since a first look reports all rows and
            // would hide a difference.
            written.video().takeWritten(c.page, readWritten);
            oneByOne.video().takeWritten(c.page, readOneByOne);
            screen::DirectVideo direct(written.video());
            if (way == Way::cell) {
                direct.VideoWriteCell(c.row, c.column, c.page, 0x1F,
                                      static_cast<uint8_t>(c.text[0]));
            } else if (buffer) {
                const std::vector<uint8_t> cells(c.text.begin(), c.text.end());
                direct.VideoWriteBuffer(c.row, c.column, c.page, 0x1F, cells);
            } else {
                int16_t page = c.page, row = c.row, column = c.column, attribute = 0x1F;
                direct.VideoWrite(c.text, page, row, column, attribute);
            }
            // A row is 160 bytes, a cell 2 and a page 4096, cut to 16 bits. Page 1, row 25, column
            // 78 is 3840 + 154 + 4096 = 8090; page 0, row 1, column -1 is -4, which becomes 65532.
            auto offset =
                static_cast<uint16_t>((c.row - 1) * 160 + (c.column - 1) * 2 + c.page * 4096);
            for (char ch : c.text) {
                // The buffer form ends at a code 0 where the text form stores it: "a\0b" is one
                // cell there and three here.
                if (buffer && ch == 0) break;
                // The sum is wider than 16 bits, so 65534 gives 65535 and not a small number. A
                // cell outside memory is skipped without ending the loop, as a later offset may
                // wrap back inside.
                if (offset + 1u < oneByOne.video().memory.size())
                    oneByOne.video().setCellAt(offset, static_cast<uint8_t>(ch), 0x1F);
                offset = static_cast<uint16_t>(offset + 2);
            }
            EXPECT_TRUE(written.video().memory == oneByOne.video().memory);
            // Only the page asked for is reported on. A write can land on another, as row 0 of
            // page 1 does at byte 3936, and then the memory comparison is what checks it.
            const auto got = written.video().takeWritten(c.page, readWritten);
            const auto want = oneByOne.video().takeWritten(c.page, readOneByOne);
            EXPECT_EQ(got.rows, want.rows);
            for (int row = 0; row < pc::TextVideo::rows; ++row) {
                if ((want.rows & (pc::TextVideo::Rows{1} << row)) == 0) continue;
                EXPECT_EQ(got.columns[row].first, want.columns[row].first) << "row " << row;
                EXPECT_EQ(got.columns[row].end, want.columns[row].end) << "row " << row;
            }
        }
    }
}

TEST_F(DirectVideoTest, NeitherCursorMoves) {
    screen::TextConsole console(pc);
    console.setCursor(10, 5);
    const auto hardware = pc.video().cursor[0];
    write("zz", 0, 3, 3);
    EXPECT_EQ(pc.video().cursor[0].row, hardware.row);
    EXPECT_EQ(pc.video().cursor[0].column, hardware.column);
    // Printing shows where the console's own position is: q lands at row 10, column 5, as set
    // before the direct write.
    console.printText("q", false);
    EXPECT_EQ(pc.characterAt(10, 5), 'q');
}

TEST(DetectVideoAdapterTest, MonochromeAndColourAdapters) {
    pc::TextVideo mono;
    // Set before the first DetectVideoAdapter call, because a later change no longer alters the
    // answer.
    mono.equipmentWord = 0x0030;
    screen::DirectVideo monoVideo(mono);
    EXPECT_EQ(monoVideo.DetectVideoAdapter(), screen::DirectVideo::monochromeSegment);

    pc::TextVideo colour;
    screen::DirectVideo colourVideo(colour);
    EXPECT_EQ(colourVideo.DetectVideoAdapter(), screen::DirectVideo::colourSegment);
    colour.equipmentWord = 0x0030;  // detected once, kept for the run
    EXPECT_EQ(colourVideo.DetectVideoAdapter(), screen::DirectVideo::colourSegment);
}

}  // namespace
