#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Escaped.h"
#include "pc/TextVideo.h"

namespace {

using pc::TextVideo;

// Rows and their written columns as "row:first-end", for messages that say what differs.
std::string describe(const TextVideo::Written& written) {
    std::string text;
    for (int row = 0; row < TextVideo::rows; ++row) {
        // Bit n of the mask stands for row n, and a row's column range is read only when its bit
        // is set.
        if ((written.rows & (TextVideo::Rows{1} << row)) == 0) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(row) + ":" + std::to_string(written.columns[row].first) + "-" +
                std::to_string(written.columns[row].end);
    }
    return text;
}

// After a reading has been taken: what the writes report for page 0.
struct WriteCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*write)(TextVideo&);
    const char* written;
};
// Ranges count from 0 and exclude their end, so one cell at column 10 reads 10-11. Writes are
// reported even when they change nothing, as with the blank over a blank. Offset 4000 is 25 rows
// of 160 bytes, the first byte below the screen, so no row is named.
const WriteCase writeCases[] = {
    {"nothing", [](TextVideo&) {}, ""},
    {"one cell", [](TextVideo& v) { v.setCell(0, 3, 10, 'a', 0x17); }, "3:10-11"},
    {"a cell written again with what it holds", [](TextVideo& v) { v.setCell(0, 0, 0, ' ', 0x07); },
     "0:0-1"},
    {"cells apart on a row",
     [](TextVideo& v) {
         // A row keeps one range, not a list: writes at 20, 10 and 15 widen it to 10-21, including
         // columns nobody touched.
         v.setCell(0, 3, 20, 'a', 0x17);
         v.setCell(0, 3, 10, 'b', 0x17);
         v.setCell(0, 3, 15, 'c', 0x17);
     },
     "3:10-21"},
    {"a text", [](TextVideo& v) { v.setCells(0, 5, 4, "abc", 0x1F); }, "5:4-7"},
    {"an empty text", [](TextVideo& v) { v.setCells(0, 5, 4, "", 0x1F); }, ""},
    {"a whole row", [](TextVideo& v) { v.fillCells(0, 24, 0, 80, ' ', 0x70); }, "24:0-80"},
    {"a character only", [](TextVideo& v) { v.setCharacter(0, 7, 79, 'z'); }, "7:79-80"},
    {"by offset", [](TextVideo& v) { v.setCellAt(TextVideo::offsetOf(0, 2, 40), 'x', 0x4E); },
     "2:40-41"},
    {"by offset past the last row", [](TextVideo& v) { v.setCellAt(4000, 'x', 0x4E); }, ""},
    {"several rows",
     [](TextVideo& v) {
         // Row 12 gets columns 30-34 here and 20-25 below, which join to 20-34. Rows are listed
         // from the top, whatever the order of writing.
         v.setCells(0, 12, 30, "Ines", 0x1F);
         v.setCell(0, 1, 2, 'a', 0x17);
         v.fillCells(0, 12, 20, 5, '.', 0x17);
     },
     "1:2-3 12:20-34"},
    {"another page", [](TextVideo& v) { v.setCells(1, 3, 0, "hidden", 0x17); }, ""},
    {"the cursor only",
     [](TextVideo& v) {
         // Moving the cursor is not a write to cells, so a reader that draws the cursor has to
         // compare it separately.
         v.cursor[0] = {4, 5};
     },
     ""},
};

class TextVideoWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(TextVideoWriteTest, AReaderSeesTheRowsAndColumnsWrittenSinceItLooked) {
    TextVideo video;
    TextVideo::Reading reading;
    // This look has to come before the write: without it the next one would report all rows and
    // hide what the case wrote.
    EXPECT_EQ(video.takeWritten(0, reading).rows, TextVideo::allRows) << "a first look sees all";
    GetParam().write(video);
    EXPECT_EQ(describe(video.takeWritten(0, reading)), GetParam().written);
    EXPECT_EQ(describe(video.takeWritten(0, reading)), "") << "and nothing the next time";
}

INSTANTIATE_TEST_SUITE_P(Writes, TextVideoWriteTest, testing::ValuesIn(writeCases),
                         testing_support::nameOfCase);

// Each write case again: the rows a reader is told were written, and only
// those, have their write count moved on.
TEST_P(TextVideoWriteTest, TheRowsWrittenCountTheWrite) {
    TextVideo video;
    std::array<uint32_t, TextVideo::rows> before{};
    for (int row = 0; row < TextVideo::rows; ++row) before[row] = video.rowWrites(0, row);
    TextVideo::Reading reading;
    video.takeWritten(0, reading);
    GetParam().write(video);
    const TextVideo::Rows written = video.takeWritten(0, reading).rows;
    for (int row = 0; row < TextVideo::rows; ++row) {
        const bool counted = video.rowWrites(0, row) != before[row];
        EXPECT_EQ(counted, (written >> row & 1) != 0) << "row " << row;
    }
}

// Each write case again: whether a take would find anything is known without
// taking one, for page 0 and the page the writes went to; a reading not taken
// because nothing was found still sees what comes after.
TEST_P(TextVideoWriteTest, WrittenSinceSaysWhetherATakeWouldFindAnything) {
    TextVideo video;
    TextVideo::Reading reading;
    EXPECT_TRUE(video.writtenSince(0, reading)) << "a first look sees all";
    video.takeWritten(0, reading);
    EXPECT_FALSE(video.writtenSince(0, reading));
    GetParam().write(video);
    const bool said = video.writtenSince(0, reading);
    EXPECT_EQ(said, std::string(GetParam().written) != "");
    TextVideo::Reading otherPage;
    TextVideo copy = video;
    copy.takeWritten(1, otherPage);
    GetParam().write(copy);
    const bool saidOfPage1 = copy.writtenSince(1, otherPage);
    EXPECT_EQ(saidOfPage1, copy.takeWritten(1, otherPage).rows != 0);
    if (!said) {
        video.setCell(0, 9, 9, 'n', 0x17);
        EXPECT_TRUE(video.writtenSince(0, reading));
        EXPECT_EQ(describe(video.takeWritten(0, reading)), "9:9-10");
    } else {
        EXPECT_EQ(describe(video.takeWritten(0, reading)), GetParam().written);
    }
    EXPECT_FALSE(video.writtenSince(0, reading));
}

// Each write case again, on two videos written alike, after a first look
// or none, with a second reader of page 1: a take of the one row written
// finds what takeWritten finds and leaves both readers as it leaves them; a
// take of anything else takes nothing.
TEST_P(TextVideoWriteTest, ATakeOfOneRowFindsWhatTakeWrittenWould) {
    for (const bool looked : {true, false}) {
        TextVideo taken;
        TextVideo takenByRow;
        TextVideo::Reading reading;
        TextVideo::Reading readingByRow;
        TextVideo::Reading page1;
        TextVideo::Reading page1ByRow;
        if (looked) {
            taken.takeWritten(0, reading);
            takenByRow.takeWritten(0, readingByRow);
        }
        taken.takeWritten(1, page1);
        takenByRow.takeWritten(1, page1ByRow);
        for (TextVideo* video : {&taken, &takenByRow}) {
            GetParam().write(*video);
            video->setCell(1, 4, 4, 'p', 0x17);
        }
        const std::string expected = describe(taken.takeWritten(0, reading));
        TextVideo::Span span;
        const int row = takenByRow.takeOneRowWritten(0, readingByRow, span);
        const bool oneRow = looked && !expected.empty() && expected.find(' ') == std::string::npos;
        ASSERT_EQ(row >= 0, oneRow) << expected << (looked ? "" : ", at a first look");
        if (!oneRow) {
            EXPECT_EQ(describe(takenByRow.takeWritten(0, readingByRow)), expected)
                << "nothing was taken";
            continue;
        }
        EXPECT_EQ(
            std::to_string(row) + ":" + std::to_string(span.first) + "-" + std::to_string(span.end),
            expected);
        EXPECT_FALSE(takenByRow.writtenSince(0, readingByRow));
        EXPECT_EQ(takenByRow.writtenSince(1, page1ByRow), taken.writtenSince(1, page1))
            << "the other reader";
        EXPECT_EQ(describe(takenByRow.takeWritten(1, page1ByRow)),
                  describe(taken.takeWritten(1, page1)));
    }
}

// A text of any length, with any bytes, lands as cell-by-cell writes put it,
// the cells around it untouched.
TEST(TextVideoTest, ATextIsItsCellsOneByOne) {
    std::string bytes;
    for (int i = 0; i < 23; ++i) bytes += static_cast<char>(i * 89 % 256);  // 0, 0x59, 0xB2 ...
    bytes[5] = '\xFF';
    bytes[6] = '\x80';
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        for (const int column : {0, 3, 80 - static_cast<int>(length)}) {
            TextVideo video;
            TextVideo oneByOne;
            const std::string_view text(bytes.data(), length);
            video.setCells(0, 7, column, text, 0x9E);
            for (std::size_t i = 0; i < length; ++i)
                oneByOne.setCell(0, 7, column + static_cast<int>(i), static_cast<uint8_t>(text[i]),
                                 0x9E);
            EXPECT_TRUE(video.memory == oneByOne.memory) << length << " from column " << column;
        }
    }
}

TEST(TextVideoTest, ACopyOrAnAssignmentCountsAsAWriteToEveryRow) {
    TextVideo video;
    video.setCell(0, 3, 3, 'a', 0x17);
    TextVideo copy = video;
    TextVideo other;
    for (int row = 0; row < TextVideo::rows; ++row) {
        EXPECT_GT(copy.rowWrites(0, row), video.rowWrites(0, row)) << "row " << row;
        EXPECT_GT(copy.rowWrites(7, row), video.rowWrites(7, row)) << "row " << row;
    }
    // Assigned a video with fewer writes, every count still moves on.
    std::array<uint32_t, TextVideo::rows> was{};
    for (int row = 0; row < TextVideo::rows; ++row) was[row] = video.rowWrites(0, row);
    video = other;
    for (int row = 0; row < TextVideo::rows; ++row)
        EXPECT_GT(video.rowWrites(0, row), was[row]) << "row " << row;
}

TEST(TextVideoTest, AnotherReaderOrAnotherVideoMeansEverything) {
    TextVideo video;
    TextVideo::Reading first;
    TextVideo::Reading second;
    video.takeWritten(0, first);
    // Another reader looked in between: the first cannot know what it missed.
    video.takeWritten(0, second);
    video.setCell(0, 3, 3, 'a', 0x17);
    EXPECT_EQ(video.takeWritten(0, first).rows, TextVideo::allRows);
    // Having just been given everything, this reader is again the last one to look, so it is back
    // to exact reports.
    EXPECT_EQ(describe(video.takeWritten(0, first)), "");

    // A copy is another video, for its readers and for the original's.
    TextVideo copy = video;
    // The reading belongs to the original, so the copy reports all rows although both hold the
    // same cells.
    EXPECT_EQ(copy.takeWritten(0, first).rows, TextVideo::allRows);
    EXPECT_EQ(video.takeWritten(0, first).rows, TextVideo::allRows)
        << "the reader last saw the copy";
    copy.setCell(0, 9, 9, 'b', 0x17);
    // The write went to the copy alone; memory and written ranges are not shared between the two.
    EXPECT_EQ(describe(video.takeWritten(0, first)), "");

    // A video assigned anew is another video too, even when it was the one last seen.
    video = copy;
    EXPECT_EQ(video.takeWritten(0, first).rows, TextVideo::allRows);
    // Assignment carries the cells over but not the right to an exact report.
    EXPECT_TRUE(video.memory == copy.memory);
}

}  // namespace
