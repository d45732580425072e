// The editor in windows smaller than the PC's screen: one row short it shows
// all but the blank row 23; below the smallest view, a notice, and keys typed
// then are not taken.
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;

constexpr const char* title = "SKYREACHVANGUARD  Hall of Fame Editor V 1.0";

// The rows and the cursor of the editor's screen after the keys, in a window
// of the given height.
struct Shown {
    std::vector<std::string> rows;
    std::string cursor;  // "column,row" as tmux reports it
};

class WindowSizeTest : public EndToEndTest {
  protected:
    Shown showAfter(int height, const std::vector<std::string>& keys, const std::string& until) {
        rows = height;
        useSample();
        startEditor();
        EXPECT_TRUE(session->waitFor(title)) << session->screenText();
        for (const auto& key : keys) session->keys({key});
        EXPECT_TRUE(session->waitFor(until)) << session->screenText();
        Shown shown{session->screen(true),
                    session->tmux({"display-message", "-p", "-t", "0", "#{cursor_x},#{cursor_y}"})};
        // Out of the form first: two Esc at once would read as Alt+Esc.
        if (!keys.empty()) {
            session->keys({"Escape"});
            EXPECT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
        }
        session->keys({"Escape"});
        EXPECT_TRUE(waitForExit(0)) << session->screenText();
        session.reset();
        return shown;
    }
};

// In 24 rows the screen is the PC's rows 1-22, then 24 and 25, colours and
// cursor included: the browse screen and the edit form alike.
TEST_F(WindowSizeTest, OneRowShortShowsTheScreenWithoutRow23) {
    for (const auto& [keys, until] :
         {std::pair<std::vector<std::string>, std::string>{{}, "SPACEBAR - Next Pilot"},
          {{"e"}, "F1 - Save Pilot"}}) {
        const Shown whole = showAfter(25, keys, until);
        const Shown folded = showAfter(24, keys, until);
        ASSERT_EQ(whole.rows.size(), 25u);
        ASSERT_EQ(folded.rows.size(), 24u);
        std::vector<std::string> expected(whole.rows.begin(), whole.rows.begin() + 22);
        expected.insert(expected.end(), whole.rows.begin() + 23, whole.rows.end());
        EXPECT_EQ(folded.rows, expected) << until;
        if (!keys.empty()) {
            // The cursor stands in the name field, above row 23: where it was.
            EXPECT_EQ(folded.cursor, whole.cursor);
        }
    }
}

// The missing-file box too: its rows 1-22, then 24 and 25.
TEST_F(WindowSizeTest, OneRowShortShowsTheMissingFileBoxWithoutRow23) {
    std::vector<std::string> shown[2];
    for (const int height : {25, 24}) {
        rows = height;
        startEditor();
        ASSERT_TRUE(session->waitFor("Press any Key")) << session->screenText();
        shown[25 - height] = session->screen(true);
        session->keys({"Escape"});
        ASSERT_TRUE(waitForExit(0)) << session->screenText();
        session.reset();
    }
    ASSERT_EQ(shown[0].size(), 25u);
    std::vector<std::string> expected(shown[0].begin(), shown[0].begin() + 22);
    expected.insert(expected.end(), shown[0].begin() + 23, shown[0].end());
    EXPECT_EQ(shown[1], expected);
}

// At 40 x 20, narrower than the smallest view, the notice shows and says what
// to do; Space, E and F1 typed then are dropped, so that nothing happens
// unseen; grown again, the browse screen of pilot 1 is back at once, and the
// file is as it was.
TEST_F(WindowSizeTest, KeysTypedWhileTheNoticeShowsAreDropped) {
    useSample();
    columns = 40;
    rows = 20;
    startEditor();
    ASSERT_TRUE(session->waitFor("this window is 40 \u00D7 20.")) << session->screenText();
    EXPECT_TRUE(session->waitFor("Make the window larger,")) << session->screenText();
    session->keys({"Space"});
    session->keys({"e"});
    session->keys({"F1"});
    session->command("");  // Enter as well: nothing reaches the editor
    session->resize(80, 25);
    ASSERT_TRUE(session->waitFor(title)) << session->screenText();
    EXPECT_EQ(row(4).substr(0, 30), "    Pilot Number....... 1 of 8") << session->screenText();
    EXPECT_NE(row(25).find("SPACEBAR - Next Pilot"), std::string::npos) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
}

}  // namespace
