/*
 * Runs hofedit in a tmux pane, sends it keys and judges it by the rows on the pane, the exit
 * status, standard error and the files left behind. A test puts the sample file in place (or
 * leaves it out, or writes its own), starts the editor, and then waits for a known text before it
 * reads rows or sends more keys, since the pane is drawn while the test runs. row() counts from 1,
 * while the lines of session->screen(true) count from 0 and carry colour codes. The cases cover
 * browsing, leaving, start-up with a missing or unusable file, resizing, a signal and control
 * bytes in a name.
 */
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;

constexpr const char* title = "SKYREACHVANGUARD  Hall of Fame Editor V 1.0";
constexpr const char* footer = " ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot ";

TEST_F(EndToEndTest, BrowseScreenInTheTerminal) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor(title)) << session->screenText();
    // The title is 43 characters, so with its 15 blanks the first 58 bytes are compared; what
    // follows it on the row is left out.
    EXPECT_EQ(row(1).substr(0, 58), std::string(15, ' ') + title);
    // Built by appending because the ruler's character takes three bytes in UTF-8, which
    // std::string(80, c) cannot repeat.
    EXPECT_EQ(row(3), [] {
        std::string ruler;
        for (int i = 0; i < 80; ++i) ruler += "═";
        return ruler;
    }());
    EXPECT_EQ(row(4).substr(0, 30), "    Pilot Number....... 1 of 8");
    // The label ends at column 24 and the name's field is 22 wide: 11 letters and 11 blanks make
    // the 46.
    EXPECT_EQ(row(5).substr(0, 46), "    Pilot's Name....... Tomas Vrell           ");
    // The lengths given to substr are bytes, not columns: this text is 28 columns wide, but its
    // two line-drawing characters take three bytes each, which makes 32.
    EXPECT_EQ(row(9).substr(0, 32), "      Retired.......... 1 ─╖");
    EXPECT_EQ(row(21).substr(0, 54), "    Total Score........ 1874250     0 to 2,147,483,647");
    // tmux drops the blanks at the end of a row.
    EXPECT_EQ(row(25), std::string(11, ' ') + std::string(footer).substr(0, 55));
    // Colours: grey on blue for the title, yellow rulers, bright white values.
    const auto coloured = session->screen(true);
    EXPECT_NE(coloured[0].find("\x1B[37m\x1B[44m"), std::string::npos) << coloured[0];
    EXPECT_NE(coloured[2].find("\x1B[93m"), std::string::npos);
    EXPECT_NE(coloured[24].find("\x1B[97m" + std::string(footer)), std::string::npos)
        << coloured[24];
}

TEST_F(EndToEndTest, SpaceStepsThroughThePilotsAndWraps) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor("Tomas Vrell"));
    const char* names[] = {"Ines Marlowe", "J.D. Harkin", "Sasha Ondrik",    "Pell Aubrac",
                           "Nadia Korvel", "Wes Tannery", "Olu Brightwater", "Tomas Vrell"};
    for (int pressed = 1; pressed <= 8; ++pressed) {
        session->keys({"Space"});
        // The list of names starts at pilot 2 to match: press 1 gives 1 % 8 + 1 = 2, press 7 gives
        // 8, and press 8 gives 8 % 8 + 1 = 1, back at the first pilot.
        const int pilot = pressed % 8 + 1;
        ASSERT_TRUE(session->waitFor("Pilot Number....... " + std::to_string(pilot) + " of 8"))
            << session->screenText();
        ASSERT_TRUE(session->waitFor(names[pressed - 1])) << session->screenText();
    }
    // The pilot before this one, Olu Brightwater, has 15 letters against 11 here, so the blanks
    // also prove that the longer name was wiped from the field.
    EXPECT_EQ(row(5).substr(0, 46), "    Pilot's Name....... Tomas Vrell           ");
}

TEST_F(EndToEndTest, EscLeavesWithStatusZeroAndTheShellScreenBack) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor(title));
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    const std::string screen = session->screenText();
    EXPECT_NE(screen.find("MARK-BEFORE-EDITOR"), std::string::npos);
    // The title must be gone as well as the old text back: the editor's screen may not stay behind
    // in the shell's.
    EXPECT_EQ(screen.find(title), std::string::npos);
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");
    // The terminal is sane again: the shell echoes what is typed.
    session->command("echo typed-after");
    EXPECT_TRUE(session->waitFor("typed-after\n"));
}

TEST_F(EndToEndTest, BackupEqualsTheOriginalAfterStartUp) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor(title));
    // No key has been pressed yet and the file is read without waiting, so the backup has to be
    // complete before the first screen appears.
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME.BAK")), e2e::sampleBytes());
    session->keys({"Escape"});
    EXPECT_TRUE(waitForExit(0));
}

// useSample() is left out on purpose, so the folder has no HALLFAME. The box is an ordinary end
// with status 0, and neither the file nor a backup may be created by it.
TEST_F(EndToEndTest, MissingFileShowsTheBoxAndAKeyEnds) {
    startEditor();
    ASSERT_TRUE(session->waitFor("Hall of Fame File (HALLFAME) Not Found !!"))
        << session->screenText();
    EXPECT_TRUE(session->waitFor("╝ Press any Key ╚"));
    session->keys({"x"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_FALSE(std::filesystem::exists(dir.file("HALLFAME.BAK")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("HALLFAME")));
}

TEST_F(EndToEndTest, DirectoryNamedLikeTheFileEndsInTheReport) {
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    startEditor();
    ASSERT_TRUE(session->waitFor("Path/File access error in module ZOLVANE  at address "))
        << session->screenText();
    ASSERT_TRUE(answerReport("Enter")) << session->screenText();
    // Once the terminal is back: the report once more, with its cause and what to do.
    const std::string said = e2e::readText(dir.file("err.txt"));
    // Only the first line is compared. With no line break at all, find gives npos, npos + 1 wraps
    // to 0, and the empty text fails the comparison instead of throwing.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "hofedit: Path/File access error in module ZOLVANE  at address 1A2F:0043: "
              "'HALLFAME' is a directory, not the game's file; start hofedit in the game's "
              "folder, or give that folder as DIRECTORY\n");
}

}  // namespace

namespace {

TEST_F(EndToEndTest, SmallTerminalShowsANoticeUntilItGrows) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor(title));
    session->resize(40, 20);  // narrower than the smallest view
    ASSERT_TRUE(session->waitFor("44 × 3")) << session->screenText();
    session->keys({"Space"});  // dropped: it would act unseen
    session->resize(80, 25);
    ASSERT_TRUE(session->waitFor(title)) << session->screenText();
    EXPECT_EQ(row(1).substr(0, 58), std::string(15, ' ') + title);
    // Still pilot 1: had the Space typed at the notice been kept for later, this row would show
    // Ines Marlowe.
    EXPECT_EQ(row(5).substr(0, 46), "    Pilot's Name....... Tomas Vrell           ");
    session->keys({"Space"});
    ASSERT_TRUE(session->waitFor("Ines Marlowe")) << session->screenText();
    session->keys({"Escape"});
    EXPECT_TRUE(waitForExit(0));
}

TEST_F(EndToEndTest, TerminationFromOutsideRestoresTheTerminal) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor(title));
    // The editor is the only child of this pane's shell (other tests run editors too).
    const std::string shell = session->tmux({"display-message", "-p", "-t", "0", "#{pane_pid}"});
    // stoi drops the line break after tmux's number and throws if there is no number. pkill gives
    // 0 only if it signalled a process, so a missing editor fails here rather than at the wait.
    ASSERT_EQ(std::system(("pkill -TERM -P " + std::to_string(std::stoi(shell))).c_str()), 0);
    // The shell's way of telling a death by signal: SIGTERM is 15, so the status is 143.
    ASSERT_TRUE(waitForExit(128 + SIGTERM)) << session->screenText();
    EXPECT_NE(session->screenText().find("MARK-BEFORE-EDITOR"), std::string::npos);
    session->command("echo typed-after");
    EXPECT_TRUE(session->waitFor("typed-after\n"));
}

}  // namespace

namespace {

// The name's literal is cut after \x08 and \x9B because E and 1 are hex digits and would be read
// into the escape before them. 0x9B alone can start a terminal sequence just as ESC [ does, so it
// has to become a glyph too.
TEST_F(EndToEndTest, ControlBytesInANameShowAsGlyphsAndMoveNothing) {
    // A name that would clear the screen, ring and move the cursor if sent raw.
    const std::string hostile =
        "\x1B[2J\x07\x0D\x0A\x08"
        "Evil\x9B"
        "1m";
    testing_support::writeBytes(
        dir.file("HALLFAME"),
        testing_support::hallOfFame({testing_support::recordBytes(hostile, 1, 2, 3, 0, 0, 0)}));
    startEditor();
    ASSERT_TRUE(session->waitFor(title)) << session->screenText();
    EXPECT_EQ(row(5).substr(0, 24), "    Pilot's Name....... ");
    // Counted in bytes: five glyphs of three, the two-byte ¢, nine plain characters and seven
    // blanks are 15 + 2 + 9 + 7 = 33.
    EXPECT_EQ(row(5).substr(24, 33), "←[2J•♪◙◘Evil¢1m       ");  // 15 characters, 7 blanks
    // The rank in its own row, and the title below in row 1, show that the carriage return, line
    // feed and clear sequence had no effect on the layout.
    EXPECT_EQ(row(6).substr(0, 25), "    Rank............... 3");
    EXPECT_EQ(row(1).substr(0, 58), std::string(15, ' ') + title);
    session->keys({"Escape"});
    EXPECT_TRUE(waitForExit(0));
}

}  // namespace
