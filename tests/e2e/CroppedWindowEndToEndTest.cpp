// The editor in windows smaller than the PC's screen, down to the smallest
// view: the part that holds the cursor (the top left on the browse screen),
// its cut edges marked, cell for cell against the scripted PC's screen, with
// the keys acting as usual. Smaller still, a notice at which Esc leaves.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../emulators/PcScreen.h"
#include "EndToEnd.h"
#include "Escaped.h"
#include "RecordBytes.h"

namespace {

using namespace std::chrono_literals;
using e2e::EndToEndTest;
using emulators::PcScreen;

constexpr const char* title = "SKYREACHVANGUARD  Hall of Fame Editor V 1.0";
const std::vector<uint8_t> sample = e2e::sampleBytes();

std::string summary(const std::vector<std::string>& differences) {
    std::string text = std::to_string(differences.size()) + " cells differ:";
    for (std::size_t i = 0; i < differences.size() && i < 12; ++i) text += "\n  " + differences[i];
    return text;
}

// What an 80 x 24 window shows: all but the PC's blank row 23.
PcScreen folded(const PcScreen& screen) {
    PcScreen shown = screen;
    for (int row = 22; row + 1 < PcScreen::rows; ++row) {
        for (int column = 0; column < PcScreen::columns; ++column) {
            shown.characters[row * PcScreen::columns + column] = screen.character(row + 1, column);
            shown.attributes[row * PcScreen::columns + column] = screen.attribute(row + 1, column);
        }
    }
    for (int column = 0; column < PcScreen::columns; ++column) {
        shown.characters[24 * PcScreen::columns + column] = ' ';
        shown.attributes[24 * PcScreen::columns + column] = 0x07;
    }
    if (screen.cursorCell && *screen.cursorCell >= 23 * PcScreen::columns)
        shown.cursorCell = *screen.cursorCell - PcScreen::columns;
    return shown;
}

class CroppedWindowTest : public EndToEndTest {
  protected:
    // Polls the pane until it shows `expected` (its cursor too); the
    // differences left on timeout.
    std::vector<std::string> waitForScreen(const PcScreen& expected,
                                           std::chrono::milliseconds timeout = 15s) {
        std::vector<std::string> differences;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            std::string text;
            for (const auto& line : session->screen(true)) text += line + "\n";
            differences =
                emulators::cellDifferences(emulators::parseAnsiScreen(text), expected, false);
            const std::string cursor = session->tmux(
                {"display-message", "-p", "-t", "0", "#{cursor_flag},#{cursor_x},#{cursor_y}"});
            std::string wanted = "0";
            if (expected.cursorCell) {
                wanted = "1," + std::to_string(*expected.cursorCell % PcScreen::columns) + "," +
                         std::to_string(*expected.cursorCell / PcScreen::columns);
            }
            if (!cursor.starts_with(wanted))
                differences.push_back("cursor " + cursor + " instead of " + wanted);
            if (differences.empty()) break;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return differences;
    }

    // Leaves the editor: out of the form first (two Esc at once would read as
    // Alt+Esc), which hides the cursor, then Esc on the browse screen.
    void leave(bool inForm) {
        if (inForm) {
            session->keys({"Escape"});
            const auto deadline = std::chrono::steady_clock::now() + 15s;
            while (session->tmux({"display-message", "-p", "-t", "0", "#{cursor_flag}"}) != "0\n" &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
        }
        session->keys({"Escape"});
        ASSERT_TRUE(waitForExit(0)) << session->screenText();
    }
};

// A window's size, the keys typed, and where its top left lies on the PC's
// screen (the cursor's part, or the top left with no cursor).
struct WindowCase {
    const char* name;
    int columns;
    int rows;
    std::vector<std::string> keys;  // tmux's names
    std::function<void(pc::ScriptedPc&)> script;
    int top;
    int left;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

const auto form = [](int ups) {
    return [ups](pc::ScriptedPc& pc) {
        pc.type(pc::Key::E);
        for (int i = 0; i < ups; ++i) pc.type(pc::Key::Up);
    };
};

const WindowCase windowCases[] = {
    {"kitty's 71 x 22, browse screen", 71, 22, {}, {}, 0, 0},
    {"kitty's 71 x 22, the form's name", 71, 22, {"e"}, form(0), 0, 0},
    {"kitty's 71 x 22, the form's last field", 71, 22, {"e", "Up"}, form(1), 1, 0},
    {"60 x 20, browse screen", 60, 20, {}, {}, 0, 0},
    // By the last field (row 22) first: the window stays where that took it.
    {"60 x 20, the form's total score", 60, 20, {"e", "Up", "Up"}, form(2), 3, 0},
    {"79 x 25, browse screen", 79, 25, {}, {}, 0, 0},
    {"79 x 25, the form's name", 79, 25, {"e"}, form(0), 0, 0},
    {"80 x 24, the form's last field: one row short", 80, 24, {"e", "Up"}, form(1), 0, 0},
};

class CroppedWindowCaseTest : public CroppedWindowTest,
                              public testing::WithParamInterface<WindowCase> {};

TEST_P(CroppedWindowCaseTest, ShowsThePartThatHoldsTheCursor) {
    const auto& c = GetParam();
    useSample();
    columns = c.columns;
    rows = c.rows;
    startEditor();
    ASSERT_TRUE(session->waitFor("Pilot Number")) << session->screenText();
    for (const auto& key : c.keys) session->keys({key});
    const PcScreen screen = emulators::pcScreenAfter(sample, c.script);
    const PcScreen expected = c.columns == 80 && c.rows == 24
                                  ? folded(screen)
                                  : emulators::croppedTo(screen, c.columns, c.rows, c.top, c.left);
    const auto differences = waitForScreen(expected);
    EXPECT_TRUE(differences.empty()) << summary(differences) << "\n" << session->screenText();
    leave(!c.keys.empty());
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), sample);
}

INSTANTIATE_TEST_SUITE_P(Windows, CroppedWindowCaseTest, testing::ValuesIn(windowCases),
                         testing_support::nameOfCase);

// The keys of an edit of the name and the total score, typed in the pane and
// on the scripted PC; with save, F1 after them.
void typeEdit(testing_support::TmuxSession& session, bool save) {
    session.keys({"e", "C-End"});
    session.type("Zed Kowa");
    for (int i = 0; i < 11; ++i) session.keys({"Down"});
    session.keys({"C-End"});
    session.type("4242");
    if (save) session.keys({"F1"});
}
void scriptEdit(pc::ScriptedPc& pc, bool save) {
    pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}).typeText("Zed Kowa");
    for (int i = 0; i < 11; ++i) pc.type(pc::Key::Down);
    pc.type(pc::Key::End, {.ctrl = true}).typeText("4242");
    if (save) pc.type(pc::Key::F1);
}

// The same keys save the same bytes in kitty's 71 x 22 as in 80 x 25.
TEST_F(CroppedWindowTest, AnEditTypedInASmallerWindowSavesWhatItDoesInTheWholeScreen) {
    std::vector<uint8_t> saved[2];
    for (const bool small : {false, true}) {
        useSample();
        columns = small ? 71 : 80;
        rows = small ? 22 : 25;
        startEditor();
        ASSERT_TRUE(session->waitFor("Pilot Number")) << session->screenText();
        typeEdit(*session, true);
        const PcScreen after =
            emulators::pcScreenAfter(sample, [](pc::ScriptedPc& pc) { scriptEdit(pc, true); });
        const auto differences =
            waitForScreen(small ? emulators::croppedTo(after, 71, 22, 0, 0) : after);
        ASSERT_TRUE(differences.empty()) << summary(differences) << "\n" << session->screenText();
        leave(false);
        saved[small] = testing_support::readBytes(dir.file("HALLFAME"));
        session.reset();
    }
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(saved[0], testing_support::withNameAndScore(sample, 0, "Zed Kowa", 4242));
}

// Made smaller in the form, the window follows the cursor from field to
// field; made large again, it shows the whole screen at once; the form's
// contents are kept throughout, and F1 saves them.
TEST_F(CroppedWindowTest, AResizeDuringTheFormKeepsItAndFollowsTheCursor) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor(title)) << session->screenText();
    session->keys({"e", "C-End"});
    session->type("Zed Kowa");
    const auto named = [](pc::ScriptedPc& pc) {
        pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}).typeText("Zed Kowa");
    };
    ASSERT_TRUE(waitForScreen(emulators::pcScreenAfter(sample, named)).empty());

    session->resize(60, 20);
    auto differences =
        waitForScreen(emulators::croppedTo(emulators::pcScreenAfter(sample, named), 60, 20, 0, 0));
    ASSERT_TRUE(differences.empty()) << summary(differences) << "\n" << session->screenText();
    // Down to the total score (row 21): the window moves two rows down with it.
    for (int i = 0; i < 11; ++i) session->keys({"Down"});
    session->keys({"C-End"});
    session->type("4242");
    const PcScreen typed =
        emulators::pcScreenAfter(sample, [](pc::ScriptedPc& pc) { scriptEdit(pc, false); });
    differences = waitForScreen(emulators::croppedTo(typed, 60, 20, 2, 0));
    ASSERT_TRUE(differences.empty()) << summary(differences) << "\n" << session->screenText();

    session->resize(80, 25);
    differences = waitForScreen(typed);
    ASSERT_TRUE(differences.empty()) << summary(differences) << "\n" << session->screenText();
    session->keys({"F1"});
    differences = waitForScreen(
        emulators::pcScreenAfter(sample, [](pc::ScriptedPc& pc) { scriptEdit(pc, true); }));
    ASSERT_TRUE(differences.empty()) << summary(differences);
    leave(false);
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")),
              testing_support::withNameAndScore(sample, 0, "Zed Kowa", 4242));
}

// Below the smallest view (44 x 3: the name with its label, and the marked
// edges) the notice says that Esc leaves; keys typed meanwhile are dropped.
// Esc leaves from the browse screen and from the form alike, the form's
// changes dropped as its own Esc drops them, and the terminal is as it was.
TEST_F(CroppedWindowTest, EscAtTheNoticeLeavesWithTheTerminalRestored) {
    for (const bool inForm : {false, true}) {
        SCOPED_TRACE(inForm ? "from the form" : "from the browse screen");
        useSample();
        columns = inForm ? 80 : 43;
        rows = inForm ? 25 : 20;
        session = std::make_unique<testing_support::TmuxSession>(dir.path(), columns, rows);
        session->command("stty -g >before.txt; echo MARK-BEFORE-EDITOR; " +
                         testing_support::shellQuote(e2e::binary) + " " +
                         testing_support::quietSound +
                         " 2>err.txt; echo \"exit-status=$?\"; stty -g >after.txt");
        if (inForm) {
            ASSERT_TRUE(session->waitFor(title)) << session->screenText();
            session->keys({"e", "C-End"});
            session->type("Zed");
            ASSERT_TRUE(session->waitFor("Zed")) << session->screenText();
            session->resize(40, 20);
        }
        const std::string size = inForm ? "40" : "43";
        ASSERT_TRUE(session->waitFor("this window is " + size + " \u00D7 20."))
            << session->screenText();
        EXPECT_TRUE(session->waitFor("hofedit needs at least 44 \u00D7 3;"))
            << session->screenText();
        EXPECT_TRUE(session->waitFor("or press Esc to leave hofedit")) << session->screenText();
        session->keys({"F1"});  // dropped: it would save unseen
        session->keys({"Space"});
        session->keys({"Escape"});
        ASSERT_TRUE(waitForExit(0)) << session->screenText();
        // The shell's own screen again, and its settings.
        EXPECT_TRUE(session->waitFor("MARK-BEFORE-EDITOR")) << session->screenText();
        ASSERT_TRUE(session->waitFor("$", 5s));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(e2e::readText(dir.file("after.txt")), e2e::readText(dir.file("before.txt")));
        EXPECT_FALSE(e2e::readText(dir.file("before.txt")).empty());
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), sample);
        EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");
        session.reset();
    }
}

}  // namespace
