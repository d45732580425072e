// The built editor in xterm, kitty and alacritty on an X server of the
// test's own, typed at with real key events. Screenshots are kept with the
// test output; each test prints where.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <regex>
#include <thread>

#include "EmulatorSession.h"
#include "Escaped.h"
#include "RecordBytes.h"
#include "SampleCopy.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;
using emulators::EmulatorSession;
using emulators::pcScreenAfter;

const std::vector<uint8_t> sample = testing_support::readBytes(testing_support::sampleFile());

std::string summary(const std::vector<std::string>& differences) {
    std::string text = std::to_string(differences.size()) + " cells differ:";
    for (std::size_t i = 0; i < std::min<std::size_t>(differences.size(), 12); ++i) {
        text += "\n  " + differences[i];
    }
    return text;
}

class EmulatorTest : public ::testing::TestWithParam<const emulators::Emulator*> {};

TEST_P(EmulatorTest, ShowsTheBrowseScreenAndSavesAnEditTypedThroughIt) {
    EmulatorSession session(*GetParam(), sample);
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    const auto& x = session.display();

    auto differences = session.waitForColours(pcScreenAfter(sample), 20s);
    session.keepScreenshot("browse");
    ASSERT_TRUE(differences.empty()) << "browse screen: " << summary(differences) << "\n"
                                     << session.log();

    x.keys({"e"});
    const auto form = pcScreenAfter(sample, [](pc::ScriptedPc& pc) { pc.type(pc::Key::E); });
    differences = session.waitForColours(form, 15s);
    ASSERT_TRUE(differences.empty()) << "edit form: " << summary(differences);
    // The same keys on the scripted PC, up to the name, the score or the F1 that saves.
    enum class Upto { name, score, save };
    const auto typed = [](Upto upto) {
        return [upto](pc::ScriptedPc& pc) {
            pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}).typeText("Z");
            pc.type(pc::BiosKey{0, 0x82}).typeText("d Kowa");
            if (upto == Upto::name) return;
            for (int i = 0; i < 11; ++i) pc.type(pc::Key::Down);
            pc.type(pc::Key::End, {.ctrl = true}).typeText("4242");
            if (upto == Upto::save) pc.type(pc::Key::F1);
        };
    };
    // Each part is on the screen before the next is typed, so that a failure
    // says which part went wrong.
    x.keys({"ctrl+End"});
    x.type("Zéd Kowa");  // é is in the PC character set
    differences = session.waitForColours(pcScreenAfter(sample, typed(Upto::name)), 15s);
    ASSERT_TRUE(differences.empty()) << "edit form, name typed in: " << summary(differences);
    for (int i = 0; i < 11; ++i) x.keys({"Down"});
    x.keys({"ctrl+End"});
    x.type("4242");
    differences = session.waitForColours(pcScreenAfter(sample, typed(Upto::score)), 15s);
    session.keepScreenshot("edit");
    ASSERT_TRUE(differences.empty()) << "edit form, score typed in: " << summary(differences);
    x.keys({"F1"});
    const auto saved = pcScreenAfter(sample, typed(Upto::save));
    differences = session.waitForColours(saved, 15s);
    ASSERT_TRUE(differences.empty()) << "after saving: " << summary(differences);
    x.keys({"Escape"});
    ASSERT_EQ(session.waitForExit(15s), 0) << session.log();
    // Once the terminal is back: the one pilot saved, and nothing more.
    EXPECT_TRUE(std::regex_match(session.errorOutput(),
                                 std::regex("hofedit: saved pilot 1 \\(Z.+d Kowa\\) at "
                                            "[0-2][0-9]:[0-5][0-9]\n")))
        << session.errorOutput();

    // é is 82h (octal 202) in the PC character set.
    const auto expected = testing_support::withNameAndScore(sample, 0, "Z\202d Kowa", 4242);
    EXPECT_EQ(session.file(), expected);
}

// kitty as it opens by default (71 x 22 with its default font) shows the part
// of the screen that holds the cursor, its cut edges marked, cell for cell
// against the scripted PC's screen; an edit typed in it saves as in 80 x 25.
TEST(KittyAtItsDefaultSize, ShowsThePartThatHoldsTheCursorAndSavesAnEdit) {
    EmulatorSession session(emulators::kitty, sample, {.defaultSize = true});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    std::optional<std::pair<int, int>> cells;
    for (int attempt = 0; attempt < 100 && !cells; ++attempt) {
        cells = session.windowCells();
        if (!cells) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(cells) << session.log();
    const auto [columns, rows] = *cells;
    std::cout << "kitty opens at " << columns << " x " << rows << "\n";
    ASSERT_TRUE(columns < 80 && rows < 24) << columns << " x " << rows << ": nothing to crop";
    // Where the window's top lies once the cursor has come down to `row`.
    const auto topFor = [rows](int row) {
        return row > rows - 2 ? std::min(25 - rows, row + 2 - rows) : 0;
    };
    const auto cropped = [&](const emulators::PcScreen& screen, int cursorRow) {
        return emulators::croppedTo(screen, columns, rows, topFor(cursorRow), 0);
    };

    auto differences = session.waitForCells(cropped(pcScreenAfter(sample), 0), 20s);
    session.keepScreenshot("browse");
    ASSERT_TRUE(differences.empty()) << "browse screen: " << summary(differences) << "\n"
                                     << session.log();
    const auto& x = session.display();
    const auto typed = [](bool save) {
        return [save](pc::ScriptedPc& pc) {
            pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}).typeText("Zed Kowa");
            for (int i = 0; i < 11; ++i) pc.type(pc::Key::Down);
            pc.type(pc::Key::End, {.ctrl = true}).typeText("4242");
            if (save) pc.type(pc::Key::F1);
        };
    };
    x.keys({"e", "ctrl+End"});
    x.type("Zed Kowa");
    for (int i = 0; i < 11; ++i) x.keys({"Down"});
    x.keys({"ctrl+End"});
    x.type("4242");
    // The total score's row (21) is the cursor's.
    differences = session.waitForCells(cropped(pcScreenAfter(sample, typed(false)), 20), 15s);
    session.keepScreenshot("edit");
    ASSERT_TRUE(differences.empty()) << "edit form: " << summary(differences);
    x.keys({"F1"});
    differences = session.waitForCells(cropped(pcScreenAfter(sample, typed(true)), 0), 15s);
    ASSERT_TRUE(differences.empty()) << "after saving: " << summary(differences);
    x.keys({"Escape"});
    ASSERT_EQ(session.waitForExit(15s), 0) << session.log();
    EXPECT_TRUE(std::regex_match(
        session.errorOutput(),
        std::regex("hofedit: saved pilot 1 \\(Zed Kowa\\) at [0-2][0-9]:[0-5][0-9]\n")))
        << session.errorOutput();
    EXPECT_EQ(session.file(), testing_support::withNameAndScore(sample, 0, "Zed Kowa", 4242));
}

// With ESCDELAY far above the time a key takes to arrive, Esc ends the
// editor at once only where the terminal reports Esc as a key of its own.
TEST_P(EmulatorTest, EscWaitsForTheTimeoutOnlyWhereTheTerminalCannotTellEscApart) {
    constexpr auto delay = 2000ms;
    EmulatorSession session(*GetParam(), sample,
                            {.editorEnvironment = {"ESCDELAY=" + std::to_string(delay.count())}});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    const auto differences = session.waitForColours(pcScreenAfter(sample), 20s);
    ASSERT_TRUE(differences.empty()) << summary(differences);

    const auto pressed = std::chrono::steady_clock::now();
    session.display().keys({"Escape"});
    ASSERT_EQ(session.waitForExit(15s), 0) << session.log();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pressed);
    std::cout << "Esc to exit in " << GetParam()->name << ": " << took.count() << " ms\n";
    if (GetParam()->keyboardProtocol) {
        EXPECT_LT(took, delay / 2)
            << GetParam()->name << " answers the keyboard protocol "
            << "query: Esc needs no timeout, yet it took " << took.count() << " ms";
    } else {
        EXPECT_GE(took, delay) << GetParam()->name << " sends Esc as a bare byte: only the "
                               << "timeout tells it from a key's sequence";
    }
}

// The cursor's shape tells insert from overwrite in the edit form.
TEST_P(EmulatorTest, InsertAndOverwriteHaveCursorsOfTheirOwn) {
    EmulatorSession session(*GetParam(), sample);
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(session.waitForColours(pcScreenAfter(sample), 20s).empty());
    const auto& x = session.display();
    // An emptied field: the cursor stands on a blank cell.
    x.keys({"e", "ctrl+End"});
    const auto overwrite = pcScreenAfter(
        sample, [](pc::ScriptedPc& pc) { pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}); });
    ASSERT_TRUE(session.waitForColours(overwrite, 15s).empty());
    EXPECT_STREQ(nameOf(session.waitForCursor(overwrite, 5s)),
                 nameOf(emulators::expectedCursorLook(overwrite)))
        << "in overwrite mode";
    session.keepScreenshot("overwrite");
    x.keys({"Insert"});
    const auto insert = pcScreenAfter(sample, [](pc::ScriptedPc& pc) {
        pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}).type(pc::Key::Insert);
    });
    ASSERT_NE(emulators::expectedCursorLook(insert), emulators::expectedCursorLook(overwrite));
    EXPECT_STREQ(nameOf(session.waitForCursor(insert, 5s)),
                 nameOf(emulators::expectedCursorLook(insert)))
        << "in insert mode";
    session.keepScreenshot("insert");
    // Esc leaves the form unsaved, then the program; not both at once, which a
    // terminal without the keyboard protocol would send as Alt and Esc.
    x.keys({"Escape"});
    ASSERT_TRUE(session.waitForColours(pcScreenAfter(sample), 15s).empty());
    x.keys({"Escape"});
    EXPECT_EQ(session.waitForExit(15s), 0) << session.log();
}

// In the emulator's own colours the screen is still the PC's: every cell in
// the PC's RGB, and the cursor in the edit field drawn as the PC drew it, in
// the field's foreground, standing out from the field.
TEST_P(EmulatorTest, ThePcsColoursAndACursorThatShowsOnTheField) {
    EmulatorSession session(*GetParam(), sample,
                            {.editorEnvironment = {"COLORTERM=truecolor"}, .ownColours = true});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    auto differences = session.waitForColours(pcScreenAfter(sample), 20s);
    ASSERT_TRUE(differences.empty()) << "browse screen: " << summary(differences) << "\n"
                                     << session.log();
    // An emptied name field: the cursor's cell holds nothing but the cursor.
    session.display().keys({"e", "ctrl+End"});
    const auto form = pcScreenAfter(
        sample, [](pc::ScriptedPc& pc) { pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}); });
    differences = session.waitForColours(form, 15s);
    ASSERT_TRUE(differences.empty()) << "edit form: " << summary(differences);
    const uint32_t cursor = emulators::pcCursorColour(form);
    ASSERT_EQ(cursor, emulators::pcPalette[1]) << "the field is blue on light grey";
    EXPECT_STREQ(nameOf(session.waitForCursor(form, 5s)),
                 nameOf(emulators::expectedCursorLook(form)))
        << "no cursor in the field's blue";
    session.keepScreenshot("field");
    // The field around the cursor, as the screenshot has it.
    const auto shot = session.screenshot();
    const int cellWidth = shot.width / emulators::PcScreen::columns;
    const int cellHeight = shot.height / emulators::PcScreen::rows;
    const uint32_t field = shot.pixel(*form.cursorCell % emulators::PcScreen::columns * cellWidth,
                                      *form.cursorCell / emulators::PcScreen::columns * cellHeight);
    EXPECT_EQ(emulators::colourText(field), emulators::colourText(emulators::pcPalette[7]));
    EXPECT_GT(emulators::contrast(cursor, field), 3.0);
    std::cout << GetParam()->name << ": cursor " << emulators::colourText(cursor) << " on "
              << emulators::colourText(field) << ", contrast " << emulators::contrast(cursor, field)
              << " : 1\n";

    session.display().keys({"Escape"});
    ASSERT_TRUE(session.waitForColours(pcScreenAfter(sample), 15s).empty());
    session.display().keys({"Escape"});
    EXPECT_EQ(session.waitForExit(15s), 0) << session.log();
}

bool showsThePcBlue(const testing_support::Image& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, y) == emulators::pcPalette[1]) return true;
        }
    }
    return false;
}

// A window made too small shows the notice on the terminal's own colours;
// grown again, it shows the whole screen, and nothing typed meanwhile acted
// unseen.
TEST_P(EmulatorTest, ATooSmallWindowShowsTheNoticeThenTheScreenComesBackWhole) {
    EmulatorSession session(*GetParam(), sample);
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(session.waitForColours(pcScreenAfter(sample), 20s).empty());
    const auto full = session.screenshot();

    // 40 columns: narrower than the smallest view, which shows part of the screen.
    session.resizeWindow(full.width / 2, full.height * 3 / 4);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (showsThePcBlue(session.screenshot()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    session.keepScreenshot("small");
    ASSERT_FALSE(showsThePcBlue(session.screenshot())) << "the screen stayed in the small window";
    session.display().keys({"space"});

    session.resizeWindow(full.width, full.height);
    const auto differences = session.waitForColours(pcScreenAfter(sample), 15s);
    session.keepScreenshot("grown");
    ASSERT_TRUE(differences.empty()) << summary(differences);
    session.display().keys({"Escape"});
    EXPECT_EQ(session.waitForExit(15s), 0) << session.log();
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorTest,
                         ::testing::Values(&emulators::xterm, &emulators::kitty,
                                           &emulators::alacritty),
                         [](const auto& info) { return info.param->name; });

// A second pilot whose name holds control-code and accented glyphs, shown by
// Space: the changed cells only, drawn over the first frame.
std::vector<uint8_t> glyphFile() {
    auto bytes = sample;
    const std::string name(
        "\x01\x02\x03\x0E\x10\x11\x18\x19\x1A\x1B\x7F"
        "\x82\x9C\xE1\xB0\xB1\xDB\xFB "
        "Ze\0",
        22);
    std::copy(name.begin(), name.end(), bytes.begin() + 2 + 32);
    return bytes;
}

class ReadBackTest : public EmulatorTest {};

TEST_P(ReadBackTest, BrowseScreenCellForCellWithItsColours) {
    const auto file = glyphFile();
    EmulatorSession session(*GetParam(), file);
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    auto differences = session.waitForCells(pcScreenAfter(file), 20s);
    ASSERT_TRUE(differences.empty()) << summary(differences);

    session.display().keys({"space"});
    const auto second = pcScreenAfter(file, [](pc::ScriptedPc& pc) { pc.type(pc::Key::Space); });
    differences = session.waitForCells(second, 15s);
    session.keepScreenshot("glyphs");
    ASSERT_TRUE(differences.empty()) << summary(differences);
    session.display().keys({"Escape"});
    EXPECT_EQ(session.waitForExit(15s), 0) << session.log();
}

// The keyboard protocol is popped on the way out: the next program in the
// terminal reads Esc as the one byte it always was.
TEST(KittyTest, AfterTheEditorEscIsOneByteAgain) {
    EmulatorSession session(emulators::kitty, sample,
                            {.afterwards = "stty raw -echo; echo >ready; "
                                           "dd bs=64 count=1 of=key.part 2>/dev/null; "
                                           "mv key.part key; stty sane"});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(session.waitForCells(pcScreenAfter(sample), 20s).empty());
    session.display().keys({"Escape"});
    ASSERT_EQ(session.waitForExit(15s), 0) << session.log();
    ASSERT_TRUE(session.waitForFile("ready", 15s));
    session.display().keys({"Escape"});
    const auto key = session.waitForFile("key", 15s);
    ASSERT_TRUE(key);
    EXPECT_EQ(testing_support::escaped(*key), "\\E");
}

// A terminal in the C locale takes no UTF-8: the lines come through its own
// line-drawing set (single lines only), nothing else beyond ASCII is sent,
// and a name typed there is saved all the same.
TEST(XtermTest, InTheCLocaleTheLinesComeThroughItsLineDrawingSet) {
    EmulatorSession session(emulators::xterm, sample,
                            {.terminalEnvironment = {"LANG=C", "LC_ALL=C"}});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    auto differences = session.waitForCells(pcScreenAfter(sample), 20s, true);
    session.keepScreenshot("browse");
    ASSERT_TRUE(differences.empty()) << summary(differences);

    const auto& x = session.display();
    x.keys({"e"});
    const auto form = pcScreenAfter(sample, [](pc::ScriptedPc& pc) { pc.type(pc::Key::E); });
    ASSERT_TRUE(session.waitForColours(form, 15s).empty());
    x.keys({"ctrl+End"});
    x.type("Ada Quist");
    x.keys({"F1"});
    const auto saved = pcScreenAfter(sample, [](pc::ScriptedPc& pc) {
        pc.type(pc::Key::E).type(pc::Key::End, {.ctrl = true}).typeText("Ada Quist");
        pc.type(pc::Key::F1);
    });
    differences = session.waitForCells(saved, 15s, true);
    ASSERT_TRUE(differences.empty()) << summary(differences);
    x.keys({"Escape"});
    ASSERT_EQ(session.waitForExit(15s), 0) << session.log();
    EXPECT_EQ(session.file(), testing_support::withNameAndScore(sample, 0, "Ada Quist", 1874250));
}

// An xterm that lets programs resize its window, opened at 80 x 24 as most
// terminals open, is asked for the row the screen needs, and gets its own
// size back when the editor ends.
TEST(XtermTest, AWindowOneRowShortIsAskedToGrowAndGetsItsSizeBack) {
    // The window stays open after the editor, for its size to be seen.
    EmulatorSession session(emulators::xterm, sample,
                            {.afterwards = "sleep 60", .rows = 24, .windowOps = true});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    // Compared cell for cell only once the window is 80 x 25.
    const auto differences = session.waitForColours(pcScreenAfter(sample), 20s);
    ASSERT_TRUE(differences.empty()) << summary(differences);
    const int cellHeight = session.screenshot().height / emulators::PcScreen::rows;
    session.display().keys({"Escape"});
    ASSERT_EQ(session.waitForExit(15s), 0) << session.log();
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    int height = session.screenshot().height;
    while (height > 24 * cellHeight + 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        height = session.screenshot().height;
    }
    EXPECT_EQ(height / cellHeight, 24) << height << " pixels in cells of " << cellHeight;
}

// A window that stays one row short shows the screen without its blank row
// 23: read back, its rows are the PC's rows 1-22, then 24 and 25.
TEST_P(ReadBackTest, AWindowOneRowShortShowsAllButRow23) {
    EmulatorSession session(*GetParam(), sample, {.rows = 24});
    const auto failure = session.openWindow();
    ASSERT_FALSE(failure) << *failure;
    const auto expected = pcScreenAfter(sample);
    for (int column = 0; column < emulators::PcScreen::columns; ++column)
        ASSERT_EQ(expected.character(22, column), ' ') << "row 23 is blank";
    std::vector<std::string> differences;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        try {
            auto shown = session.readScreen();
            if (shown.size() != 24) {
                differences = {std::to_string(shown.size()) + " rows read back"};
            } else {
                // Row 23 as the PC has it: blank, left out.
                shown.insert(shown.begin() + 22, emulators::TerminalScreen::value_type{});
                differences = emulators::cellDifferences(shown, expected, GetParam()->boldIsBright);
            }
        } catch (const std::runtime_error& error) {
            differences = {error.what()};
        }
        if (differences.empty()) break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    session.keepScreenshot("24-rows");
    ASSERT_TRUE(differences.empty()) << summary(differences);
    session.display().keys({"Escape"});
    EXPECT_EQ(session.waitForExit(15s), 0) << session.log();
}

// The emulators whose screen can be read back as text.
INSTANTIATE_TEST_SUITE_P(Emulators, ReadBackTest,
                         ::testing::Values(&emulators::xterm, &emulators::kitty),
                         [](const auto& info) { return info.param->name; });

}  // namespace
