/*
 * Checks the differ that turns a text screen into frames of changed cells, given as runs within
 * rows, with two flags for the cursor. A differ remembers what it last gave out, so the order of
 * calls to next() matters: the first frame holds the whole page, and later ones only what changed
 * since. The table cases make one small change between two calls and compare the runs as text. The
 * random tests instead keep their own picture of the page, apply the runs to it and compare it
 * with the video's memory. Only page 0 and its cursor count.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <random>
#include <string>

#include "pc/FrameDiff.h"

namespace {

using pc::FrameDiff;
using pc::TextVideo;

// The runs as "row:first-end", for messages that say what differs.
std::string describe(const FrameDiff::Frame& frame) {
    // `end` is one past the last column: "5:2-4" means columns 2 and 3 of row 5. The runs are
    // written in the order they come, so a comparison checks their order too.
    std::string text;
    for (const FrameDiff::Run& run : frame.runs) {
        if (!text.empty()) text += ' ';
        text += std::to_string(run.row) + ":" + std::to_string(run.first) + "-" +
                std::to_string(run.end);
    }
    return text;
}

struct DiffCase {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*change)(TextVideo&);
    const char* runs;
    bool cursorMoved;
    bool cursorShapeChanged;
    // Bottom and right are exclusive like a run's end. It stays empty for the cases without runs.
    const char* bounds = "";  // rows top-bottom, columns left-right, of the runs
};
const DiffCase diffCases[] = {
    {"nothing", [](TextVideo&) {}, "", false, false},
    {"a cell written with what it holds", [](TextVideo& v) { v.setCell(0, 3, 10, ' ', 0x07); }, "",
     false, false},
    {"one cell", [](TextVideo& v) { v.setCell(0, 3, 10, 'a', 0x07); }, "3:10-11", false, false,
     "3-4 10-11"},
    {"its colour only", [](TextVideo& v) { v.setCell(0, 3, 10, ' ', 0x17); }, "3:10-11", false,
     false, "3-4 10-11"},
    {"a text whose middle was there already",
     [](TextVideo& v) {
         // These two blanks equal what a fresh page holds, so they change nothing. The text then
         // covers columns 2 to 7, but its own blanks fall on 4 and 5, which leaves two runs, while
         // the bounds span the gap.
         v.setCells(0, 5, 4, "  ", 0x07);
         v.setCells(0, 5, 2, "ab  cd", 0x07);
     },
     "5:2-4 5:6-8", false, false, "5-6 2-8"},
    {"rows apart, each in its own runs",
     [](TextVideo& v) {
         // Written from the bottom up, yet the runs come from the top down. Three cells in far
         // corners are enough for bounds that cover the whole page.
         v.setCells(0, 24, 70, "x", 0x70);
         v.setCell(0, 0, 0, 'y', 0x07);
         v.setCell(0, 0, 79, 'z', 0x07);
     },
     "0:0-1 0:79-80 24:70-71", false, false, "0-25 0-80"},
    {"the last cell of the page", [](TextVideo& v) { v.setCell(0, 24, 79, '!', 0x4F); }, "24:79-80",
     false, false, "24-25 79-80"},
    {"a row's last cell and the next row's first",
     [](TextVideo& v) {
         // The two cells are neighbours in memory, numbers 319 and 320, but a run must not go on
         // into the next row.
         v.setCell(0, 4, 0, 'b', 0x07);
         v.setCell(0, 3, 79, 'a', 0x07);
     },
     "3:79-80 4:0-1", false, false, "3-5 0-80"},
    {"cells four apart", [](TextVideo& v) { v.setCells(0, 6, 1, "a   b   c", 0x07); },
     "6:1-2 6:5-6 6:9-10", false, false, "6-7 1-10"},
    {"another page", [](TextVideo& v) { v.setCells(1, 3, 0, "hidden", 0x17); }, "", false, false},
    {"the cursor moved",
     [](TextVideo& v) {
         v.cursor[0] = {4, 5};
     },
     "", true, false},
    {"another page's cursor",
     [](TextVideo& v) {
         v.cursor[1] = {4, 5};
     },
     "", false, false},
    {"the cursor's shape", [](TextVideo& v) { v.cursorShape = 0x0407; }, "", false, true},
    {"the cursor hidden", [](TextVideo& v) { v.cursorShape = TextVideo::hiddenCursor; }, "", false,
     true},
};

class FrameDiffTest : public testing::TestWithParam<DiffCase> {};

TEST_P(FrameDiffTest, AFrameHoldsTheCellsThatChangedAndWhatTheCursorDid) {
    TextVideo video;
    FrameDiff diff;
    // Uses up the full first frame, so that the second one shows the case's change alone.
    const FrameDiff::Frame first = diff.next(video);
    EXPECT_EQ(first.cells(), TextVideo::rows * TextVideo::columns) << "a first frame has all";
    EXPECT_TRUE(first.cursorMoved && first.cursorShapeChanged);
    GetParam().change(video);
    const FrameDiff::Frame frame = diff.next(video);
    EXPECT_EQ(describe(frame), GetParam().runs);
    EXPECT_EQ(frame.cursorMoved, GetParam().cursorMoved);
    EXPECT_EQ(frame.cursorShapeChanged, GetParam().cursorShapeChanged);
    const FrameDiff::Rectangle bounds = frame.bounds();
    // An empty rectangle is written as no text, to match the default of `bounds`.
    EXPECT_EQ(bounds.empty()
                  ? std::string()
                  : std::to_string(bounds.top) + "-" + std::to_string(bounds.bottom) + " " +
                        std::to_string(bounds.left) + "-" + std::to_string(bounds.right),
              GetParam().bounds);
    // Nothing was written since, so whatever the second frame told must not be told again.
    const FrameDiff::Frame after = diff.next(video);
    EXPECT_EQ(describe(after), "") << "and nothing the next time";
    EXPECT_FALSE(after.cursorMoved || after.cursorShapeChanged);
}

INSTANTIATE_TEST_SUITE_P(Changes, FrameDiffTest, testing::ValuesIn(diffCases),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "one cell" becomes "onecell". The names must still differ from each
                             // other once the rest is dropped.
                             std::string name;
                             // The cast inside the loop matters because isalnum is undefined for
                             // negative char values.
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
                             return name;
                         });

TEST(FrameDiffRedrawTest, AfterRedrawAllTheNextFrameHasEverythingAgain) {
    TextVideo video;
    FrameDiff diff;
    diff.next(video);
    diff.redrawAll();
    const FrameDiff::Frame frame = diff.next(video);
    // A full frame is one run for each row, 25 runs of 80 cells.
    EXPECT_EQ(frame.runs.size(), std::size_t{TextVideo::rows});
    EXPECT_EQ(frame.cells(), TextVideo::rows * TextVideo::columns);
    EXPECT_TRUE(frame.cursorMoved && frame.cursorShapeChanged);
}

TEST(FrameDiffRedrawTest, ACopyOfTheVideoIsAnotherVideoComparedCellByCell) {
    TextVideo video;
    FrameDiff diff;
    diff.next(video);
    TextVideo copy = video;
    // The copy has the same contents but for this cell. One run is expected: not a full page for
    // an unfamiliar object, nor an empty frame because the original was already seen.
    copy.setCell(0, 7, 7, 'q', 0x1E);
    EXPECT_EQ(describe(diff.next(copy)), "7:7-8");
}

// Random writes to page 0, or another page, or none: few characters and
// colours, so that writes often leave cells as they were.
void writeAtRandom(TextVideo& video, std::mt19937& random) {
    const int writes = static_cast<int>(random() % 12);
    for (int i = 0; i < writes; ++i) {
        // About one write in eight goes to page 1, which must never show up in a frame.
        const int page = random() % 8 == 0 ? 1 : 0;
        const int row = static_cast<int>(random() % 25);
        const int column = static_cast<int>(random() % 80);
        // At least 1 and at most what is left of the row: from column 79 it can only be 1.
        const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(80 - column));
        // Two characters and two colours make four possible cells, so about a quarter of the
        // writes to such a cell change nothing.
        video.fillCells(page, row, column, count, static_cast<uint8_t>('a' + random() % 2),
                        static_cast<uint8_t>(random() % 2));
    }
    if (random() % 4 == 0)
        video.cursor[0] = {static_cast<uint8_t>(random() % 25),
                           static_cast<uint8_t>(random() % 80)};
}

// One frame of `diff`: its runs hold every cell changed since `picture` and no
// other, and applied to `picture` give the page; the cursor's move is told.
void expectFrameBringsUp(FrameDiff& diff, std::array<uint8_t, 4000>& picture,
                         TextVideo::Cursor& cursor, const TextVideo& video, bool first,
                         const std::string& where) {
    // The loop below overwrites `picture`, and the check at the end needs it as it was.
    const std::array<uint8_t, 4000> before = picture;
    const FrameDiff::Frame changes = diff.next(video);
    std::array<bool, 2000> inRun{};
    for (const FrameDiff::Run& run : changes.runs) {
        // An empty run would say nothing and is not allowed.
        ASSERT_LT(run.first, run.end);
        for (int column = run.first; column < run.end; ++column) {
            // A cell takes two bytes: row 3, column 10 is cell 250, at bytes 500 and 501.
            const int cell = run.row * 80 + column;
            inRun[static_cast<std::size_t>(cell)] = true;
            std::memcpy(&picture[static_cast<std::size_t>(cell * 2)],
                        video.memory.data() + cell * 2, 2);
        }
    }
    // Only cells in runs were copied, so a change that the runs missed shows up here.
    ASSERT_EQ(0, std::memcmp(picture.data(), video.memory.data(), picture.size())) << where;
    ASSERT_EQ(0, std::memcmp(diff.shown(), video.memory.data(), picture.size())) << where;
    const TextVideo::Cursor now = video.cursor[0];
    // The first frame reports a move whatever the cursor did, and there is no earlier position to
    // compare with.
    if (!first) {
        EXPECT_EQ(changes.cursorMoved, now.row != cursor.row || now.column != cursor.column)
            << where;
    }
    cursor = now;
    // The first frame holds every cell, changed or not, so the exact check below does not apply to
    // it.
    if (first) return;
    for (std::size_t cell = 0; cell < inRun.size(); ++cell) {
        const bool changed = std::memcmp(&before[cell * 2], video.memory.data() + cell * 2, 2);
        // Works in both directions: it fails for a changed cell outside the runs and for an
        // unchanged one inside them.
        ASSERT_EQ(inRun[cell], changed) << where << ", cell " << cell;
    }
}

// Random writes, frame after frame: the runs hold every changed cell and no
// other, and applying them to the last frame gives the page.
TEST(FrameDiffRandomTest, TheRunsBringACopyUpToThePage) {
    // A fixed seed gives the same writes on every run, so a failure can be repeated.
    std::mt19937 random(25);
    TextVideo video;
    FrameDiff diff;
    std::array<uint8_t, 4000> picture{};
    TextVideo::Cursor cursor{};
    for (int frame = 0; frame < 300; ++frame) {
        writeAtRandom(video, random);
        expectFrameBringsUp(diff, picture, cursor, video, frame == 0,
                            "frame " + std::to_string(frame));
        // A failed ASSERT in the helper returns only from the helper; this stops the test at the
        // first bad frame.
        ASSERT_FALSE(HasFailure());
    }
}

// Two diffs of one video (as two screens of one PC would be), each taking a
// frame or not, between writes or none: each one's frames are as if it were
// the only reader, whether the other found anything written or not.
TEST(FrameDiffRandomTest, TwoReadersOfOneVideoEachSeeWhatChangedForThem) {
    std::mt19937 random(52);
    TextVideo video;
    FrameDiff diffs[2];
    // Each reader has its own picture, cursor and first-frame mark, since the two fall behind by
    // different amounts.
    std::array<uint8_t, 4000> pictures[2]{};
    TextVideo::Cursor cursors[2]{};
    bool first[2] = {true, true};
    for (int frame = 0; frame < 600; ++frame) {
        // About a third of the rounds write nothing, so a reader also meets a video that has not
        // changed.
        if (random() % 3 != 0) writeAtRandom(video, random);
        for (int reader = 0; reader < 2; ++reader) {
            // A reader that sits out a round must get the changes of all the rounds it missed in
            // its next frame, even if the other has already taken them.
            if (random() % 3 == 0) continue;
            expectFrameBringsUp(
                diffs[reader], pictures[reader], cursors[reader], video, first[reader],
                "reader " + std::to_string(reader) + ", frame " + std::to_string(frame));
            // Cleared only once the reader has taken a frame, which need not be in round 0.
            first[reader] = false;
        }
        ASSERT_FALSE(HasFailure());
    }
}

}  // namespace
