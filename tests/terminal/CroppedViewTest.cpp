/*
 * Checks how CroppedView shows page 0 of an 80 by 25 text screen through a smaller window: which
 * part it picks, how it marks the edges beyond which the screen goes on, and where the cursor
 * lands. The tests draw on a TextVideo, pass it to follow() and read the screen that comes back,
 * along with origin(). Two tests compare small windows cell by cell, as strings. The table of
 * cursor walks keeps one view for all steps of a case, so a step's expected origin depends on the
 * steps before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Escaped.h"
#include "terminal/CroppedView.h"

namespace {

using terminal::CroppedView;

constexpr uint8_t blue = 0x1F;    // white on blue
// The low half of an attribute is the foreground, the high half the background: 1F swapped gives
// F1, and without the top bit that is 71.
constexpr uint8_t marked = 0x71;  // the same, swapped: blue on light grey

void drawText(pc::TextVideo& video, int row, const std::string& text) {
    for (int column = 0; column < static_cast<int>(text.size()); ++column)
        video.setCell(0, row, column, static_cast<uint8_t>(text[column]), blue);
}

// Every cell of page 0 gets the same attribute, so a different one in the view comes from the
// marking.
pc::TextVideo blueScreen() {
    pc::TextVideo video;
    for (int row = 0; row < pc::TextVideo::rows; ++row)
        video.fillCells(0, row, 0, pc::TextVideo::columns, ' ', blue);
    return video;
}

// The view's rows as characters, and as 'm' for a marked cell, '.' for another.
std::vector<std::string> charactersOf(const pc::TextVideo& view, int columns, int rows) {
    std::vector<std::string> lines;
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (int column = 0; column < columns; ++column)
            line += static_cast<char>(view.character(0, row, column));
        lines.push_back(line);
    }
    return lines;
}
std::vector<std::string> marksOf(const pc::TextVideo& view, int columns, int rows) {
    std::vector<std::string> lines;
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (int column = 0; column < columns; ++column) {
            const uint8_t attribute = view.attribute(0, row, column);
            line += attribute == marked ? 'm' : attribute == blue ? '.' : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

const char up = static_cast<char>(CroppedView::upArrow);
const char down = static_cast<char>(CroppedView::downArrow);
const char right = static_cast<char>(CroppedView::rightArrow);
const char left = static_cast<char>(CroppedView::leftArrow);

// Cut on the right and below: the last column and row swap their colours,
// and a blank among blanks along an edge points out; a corner never does.
TEST(CroppedViewTest, MarksTheCutEdges) {
    pc::TextVideo video = blueScreen();
    drawText(video, 0, "AB C  Q");
    drawText(video, 1, "D     R");
    // The G sits in the corner and stays a letter. It also keeps the blanks above it and to its
    // left from becoming arrows; columns 2 and 3 of this row have blanks on both sides and do
    // change. Q, R and S lie in column 6, just outside.
    drawText(video, 2, "E    GS");
    video.cursorShape = pc::TextVideo::hiddenCursor;
    CroppedView view;
    const pc::TextVideo& shown = view.follow(video, 6, 3);
    EXPECT_EQ(view.origin(), (CroppedView::Origin{0, 0}));
    const std::vector<std::string> characters{
        std::string("AB C ") + right,
        "D     ",
        std::string("E ") + down + down + " G",
    };
    EXPECT_EQ(charactersOf(shown, 6, 3), characters);
    const std::vector<std::string> marks{".....m", ".....m", "mmmmmm"};
    EXPECT_EQ(marksOf(shown, 6, 3), marks);
    EXPECT_FALSE(shown.cursorVisible());
}

// Cut on all four sides: the cursor stands inside the marked edges.
TEST(CroppedViewTest, MarksEveryCutEdgeAroundTheCursor) {
    pc::TextVideo video = blueScreen();
    video.cursorShape = 0x0607;
    video.cursor[0] = {10, 40};
    CroppedView view;
    const pc::TextVideo& shown = view.follow(video, 5, 3);
    // Row 10 less 9 is 1, the only row between the marked ones; column 40 less 37 is 3, the last
    // before the marked column 4.
    EXPECT_EQ(view.origin(), (CroppedView::Origin{9, 37}));
    const std::vector<std::string> characters{
        std::string(" ") + up + up + up + " ",
        std::string(1, left) + "   " + right,
        std::string(" ") + down + down + down + " ",
    };
    EXPECT_EQ(charactersOf(shown, 5, 3), characters)
        << testing_support::escaped(charactersOf(shown, 5, 3)[0], false);
    const std::vector<std::string> marks{"mmmmm", "m...m", "mmmmm"};
    EXPECT_EQ(marksOf(shown, 5, 3), marks);
    ASSERT_TRUE(shown.cursorVisible());
    EXPECT_EQ(shown.cursor[0].row, 1);
    EXPECT_EQ(shown.cursor[0].column, 3);
    EXPECT_EQ(shown.cursorShape, 0x0607);
}

// The window moves as little as it takes to hold the cursor off its marked
// edges, and goes back to the top left when the cursor hides.
struct FollowStep {
    int row;  // the cursor's; -1 hidden
    int column;
    CroppedView::Origin origin;
};
struct FollowCase {
    const char* name;
    int columns;
    int rows;
    std::vector<FollowStep> steps;
};
// In 60 x 20, window row 19 is marked, so a cursor on row 19 moves the origin to 1. Going back,
// row 4 still fits at window row 1 with origin 3, and row 3 pulls it to 2. At 24,79 the window
// meets the screen's end, where its last row and column are unmarked and may hold the cursor: 25 -
// 20 = 5 and 80 - 60 = 20.
const FollowCase followCases[] = {
    {"60 x 20 down the form and back",
     60,
     20,
     {{-1, 0, {0, 0}},
      {4, 24, {0, 0}},
      {17, 24, {0, 0}},
      {18, 24, {0, 0}},
      {19, 24, {1, 0}},
      {21, 24, {3, 0}},
      {5, 24, {3, 0}},
      {4, 24, {3, 0}},
      {3, 24, {2, 0}},
      {24, 79, {5, 20}},
      {-1, 0, {0, 0}}}},
    {"44 x 3 along the name",
     44,
     3,
     {{4, 24, {3, 0}},
      {4, 42, {3, 0}},
      {4, 43, {3, 1}},
      {4, 45, {3, 3}},
      {4, 24, {3, 3}},
      {5, 24, {4, 3}},
      {0, 0, {0, 0}},
      {24, 79, {22, 36}}}},
    {"79 x 25: one column short",
     79,
     25,
     {{4, 24, {0, 0}}, {24, 77, {0, 0}}, {24, 78, {0, 1}}, {24, 79, {0, 1}}, {0, 1, {0, 0}}}},
    {"a window as large as the screen never moves", 80, 25, {{24, 79, {0, 0}}, {0, 0, {0, 0}}}},
};

class CroppedViewFollowTest : public testing::TestWithParam<FollowCase> {};

TEST_P(CroppedViewFollowTest, FollowsTheCursor) {
    const auto& c = GetParam();
    pc::TextVideo video = blueScreen();
    CroppedView view;
    for (const auto& step : c.steps) {
        if (step.row < 0) {
            // The cursor's old position stays as it was, so the return to the top left must come
            // from the hidden shape alone.
            video.cursorShape = pc::TextVideo::hiddenCursor;
        } else {
            video.cursorShape = 0x0607;
            video.cursor[0] = {static_cast<uint8_t>(step.row), static_cast<uint8_t>(step.column)};
        }
        const pc::TextVideo& shown = view.follow(video, c.columns, c.rows);
        SCOPED_TRACE("cursor " + std::to_string(step.row) + "," + std::to_string(step.column));
        EXPECT_EQ(view.origin().row, step.origin.row);
        EXPECT_EQ(view.origin().column, step.origin.column);
        // What shows inside the marked edges is page 0 from the origin on.
        const int top = view.origin().row > 0 ? 1 : 0;
        const int leftmost = view.origin().column > 0 ? 1 : 0;
        const int rows = std::min(c.rows, pc::TextVideo::rows);
        const int columns = std::min(c.columns, pc::TextVideo::columns);
        // The last row is left out only while it is marked: with 20 rows and origin 3, 23 is below
        // 25 and row 19 is skipped; with origin 5 it is compared.
        const int bottom = view.origin().row + rows < pc::TextVideo::rows ? rows - 1 : rows;
        const int rightmost =
            view.origin().column + columns < pc::TextVideo::columns ? columns - 1 : columns;
        for (int row = top; row < bottom; ++row) {
            for (int column = leftmost; column < rightmost; ++column) {
                // The source is blue throughout, so a marked cell inside the edges fails here.
                ASSERT_EQ(
                    shown.attribute(0, row, column),
                    video.attribute(0, view.origin().row + row, view.origin().column + column))
                    << row << "," << column;
            }
        }
        if (step.row >= 0) {
            EXPECT_EQ(shown.cursor[0].row, step.row - step.origin.row);
            EXPECT_EQ(shown.cursor[0].column, step.column - step.origin.column);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, CroppedViewFollowTest, testing::ValuesIn(followCases),
                         testing_support::nameOfCase);

}  // namespace
