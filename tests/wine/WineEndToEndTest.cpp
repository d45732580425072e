// hofedit.exe under Wine in a tmux pane, against the scripted PC and the
// Linux build on the same keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "../emulators/PcScreen.h"
#include "RecordBytes.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "WineRun.h"
#include "pc/Cp437.h"

namespace {

using testing_support::shellQuote;
using testing_support::TmuxSession;

// HOFEDIT_BINARY is a macro the build has to define as a string: the path of the Linux build that
// the Wine runs are compared with.
const std::string linuxBinary = HOFEDIT_BINARY;
constexpr const char* browseFooter = "ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot";
// Files are given to this user with chown, which on Linux needs root, so the tests have to run
// with that right.
constexpr uid_t nobody = 65534;

// Cells where the pane differs from the PC's screen. Wine's console sends
// the PC's light grey as the terminal's default foreground by resetting all
// colours, and sends the background again only where it changes: from a
// light grey cell on, a run of the same background may show as the
// terminal's default. The characters, the foregrounds and every background
// the pane does show are compared as they are.
std::vector<std::string> differencesFrom(const TmuxSession& session,
                                         const emulators::PcScreen& expected) {
    std::string text;
    for (const auto& line : session.screen(true)) text += line + "\n";
    const auto shown = emulators::parseAnsiScreen(text);
    std::vector<std::string> differences;
    // Declared outside both loops, so a run that goes on from the end of one row into the next is
    // still remembered.
    std::optional<int> resetBackground;  // of the run Wine's reset left on the default
    for (int row = 0; row < emulators::PcScreen::rows; ++row) {
        for (int column = 0; column < emulators::PcScreen::columns; ++column) {
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(column);
            // A row or column the parser did not return is compared as a default TerminalCell,
            // which keeps short rows from being indexed past their end.
            const emulators::TerminalCell cell =
                r < shown.size() && c < shown[r].size() ? shown[r][c] : emulators::TerminalCell{};
            const uint8_t attribute = expected.attribute(row, column);
            // Bit 3 of a PC attribute is the intensity. It is put back beside the converted
            // colour, so 0x1F gives 8 | pcColourOfAnsi(7) here and pcColourOfAnsi(1) for the
            // background below. The mask there drops bit 7, so blinking is not compared.
            const int foreground = (attribute & 8) | emulators::pcColourOfAnsi(attribute & 7);
            const int background = emulators::pcColourOfAnsi((attribute >> 4) & 7);
            const char32_t glyph = pc::cp437ToUnicode(expected.character(row, column));
            // A space shows no foreground, so for blanks only the character and the background
            // have to agree.
            const bool blank = glyph == U' ';
            // The parser gives -1 for the terminal's default colour. As a foreground it counts as
            // 7, the PC's light grey.
            const int shownForeground = cell.foreground == -1 ? 7 : cell.foreground;
            // The intensity bit is in the mask, so bright white (15) does not count as light grey
            // and cannot begin a run.
            const bool greyForeground = (attribute & 0x0F) == 7;
            // This comes before the comparison so that the grey cell that begins a run agrees too.
            // With a grey cell on background 4 showing -1, later cells expected on 4 may also show
            // -1; one expected on 2 is a difference. A background the pane does show ends the run,
            // and an empty optional equals no colour.
            if (cell.background == -1 && greyForeground) resetBackground = background;
            if (cell.background != -1) resetBackground.reset();
            const bool backgroundAgrees =
                cell.background == background ||
                (cell.background == -1 && (background == 0 || resetBackground == background));
            if (cell.character != glyph || (!blank && shownForeground != foreground) ||
                !backgroundAgrees) {
                // Rows and columns count from 1, and the number after U+ is decimal: the letter A
                // is U+65.
                differences.push_back(
                    "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                    ": U+" + std::to_string(static_cast<uint32_t>(cell.character)) + " colours " +
                    std::to_string(cell.foreground) + " on " + std::to_string(cell.background) +
                    ", expected U+" + std::to_string(static_cast<uint32_t>(glyph)) + " colours " +
                    std::to_string(foreground) + " on " + std::to_string(background));
            }
        }
    }
    return differences;
}

// Tests compare the result with "", so a failure prints the first differences itself; the limit
// keeps a wholly wrong screen from flooding the log.
std::string joined(const std::vector<std::string>& lines, std::size_t most = 10) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < most; ++i) out += lines[i] + "\n";
    return out;
}

// Starts hofedit.exe in a tmux pane on a temporary game directory. A test puts the sample there if
// it needs one, calls startExe, and then waits for text before it sends the next key or reads the
// screen.
class WineEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The user the program runs as owns the game's directory.
        ASSERT_EQ(chown(dir->path().c_str(), nobody, nobody), 0);
    }

    // Call this before startExe. The test process writes the file and so owns it; the chown hands
    // it to the program's user.
    void useSample() {
        testing_support::writeBytes(dir->file("HALLFAME"), testing_support::readBytes(sample));
        ASSERT_EQ(chown(dir->file("HALLFAME").c_str(), nobody, nobody), 0);
    }

    // Runs hofedit.exe from a shell in the pane; the shell reports its exit status.
    void startExe(const std::string& arguments = "") {
        const std::string run = wine::command(wine::exe);
        ASSERT_FALSE(run.empty());
        session = std::make_unique<TmuxSession>(dir->path());
        // Standard error goes to a file so that it cannot disturb the screen being compared. The
        // pane also shows the typed command, but there "exit-status=" is followed by $?, so a wait
        // for "exit-status=0" matches only what echo prints.
        session->command(run + " --sound=off " + arguments + " 2>err.txt; echo \"exit-status=$?\"");
    }

    bool waitForExit(int status = 0) const {
        return session->waitFor("exit-status=" + std::to_string(status));
    }

    // A key typed in the report's pause is no answer: typed again until the end.
    bool answerReport() const {
        if (!session->waitFor("Hit any key to return to system")) return false;
        // Each try waits up to half a second for the exit status, so the report gets about 15
        // seconds before this gives up.
        for (int attempt = 0; attempt < 30; ++attempt) {
            session->keys({"q"});
            if (session->waitFor("exit-status=0", std::chrono::milliseconds(500))) return true;
        }
        return false;
    }

    const std::string sample = testing_support::sampleFile();
    // A pointer, so that a test can change to a fresh directory. It is declared before session
    // because members are destroyed in reverse order: the pane goes first, then the directory it
    // works in.
    std::unique_ptr<testing_support::TempDir> dir = std::make_unique<testing_support::TempDir>();
    std::unique_ptr<TmuxSession> session;
};

TEST_F(WineEndToEndTest, TheBrowseScreenIsThePcsCellForCellAndSpaceGoesThroughThePilots) {
    useSample();
    startExe();
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    const auto bytes = testing_support::readBytes(sample);
    const auto first = emulators::pcScreenAfter(bytes);
    EXPECT_EQ(joined(differencesFrom(*session, first)), "");
    session->keys({"Space"});
    ASSERT_TRUE(session->waitFor("Ines Marlowe")) << session->screenText();
    // Each pcScreenAfter call starts again from the same bytes, so its keys are all those typed in
    // the pane so far: Space here, Space and E for the form.
    const auto second =
        emulators::pcScreenAfter(bytes, [](pc::ScriptedPc& pc) { pc.type(pc::Key::Space); });
    EXPECT_EQ(joined(differencesFrom(*session, second)), "");
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    const auto form = emulators::pcScreenAfter(
        bytes, [](pc::ScriptedPc& pc) { pc.type(pc::Key::Space).type(pc::Key::E); });
    EXPECT_EQ(joined(differencesFrom(*session, form)), "");
    // Esc leaves the form without saving; Esc again ends the program.
    session->keys({"Escape"});
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    // The browse screen has to come back on the second pilot, the one whose form was left.
    EXPECT_EQ(joined(differencesFrom(*session, second)), "");
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir->file("HALLFAME")), bytes);
    // The backup is there even though nothing was saved, and it holds the file as it was.
    EXPECT_EQ(testing_support::readBytes(dir->file("HALLFAME.BAK")), bytes);
}

// The same keys in the Linux build and in hofedit.exe write the same bytes.
// Wine's console takes End only as ESC [ F, so those bytes are sent as they are.
TEST_F(WineEndToEndTest, AnEditSavedWithF1WritesWhatTheLinuxBuildWrites) {
    // The same steps serve both builds. The lambda returns nothing because ASSERT_TRUE can only be
    // used in a void function.
    const auto type = [](TmuxSession& pane, bool underWine) {
        pane.keys({"e"});
        ASSERT_TRUE(pane.waitFor("F1 - Save Pilot")) << pane.screenText();
        if (underWine) {
            pane.tmux({"send-keys", "-H", "1b", "5b", "46"});
        } else {
            pane.keys({"End"});
        }
        pane.type(" Jr");
        // The cursor leaves the name before the backspaces, so a second value changes as well; the
        // name is still expected as "Tomas Vrell Jr" after the save.
        for (int i = 0; i < 11; ++i) pane.keys({"Down"});
        pane.keys({"BSpace", "BSpace"});
        pane.type("77");
        pane.keys({"F1"});
        ASSERT_TRUE(pane.waitFor(browseFooter)) << pane.screenText();
        ASSERT_TRUE(pane.waitFor("Tomas Vrell Jr")) << pane.screenText();
        pane.keys({"Escape"});
    };

    testing_support::TempDir linuxDir;
    testing_support::writeBytes(linuxDir.file("HALLFAME"), testing_support::readBytes(sample));
    {
        // The block ends the Linux pane before Wine starts. The directory is declared outside it,
        // so the saved file can still be read below.
        TmuxSession linux(linuxDir.path());
        linux.command(shellQuote(linuxBinary) + " --sound=off; echo \"exit-status=$?\"");
        ASSERT_TRUE(linux.waitFor("Tomas Vrell")) << linux.screenText();
        type(linux, false);
        ASSERT_TRUE(linux.waitFor("exit-status=0")) << linux.screenText();
    }
    useSample();
    startExe();
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    type(*session, true);
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    const auto linuxBytes = testing_support::readBytes(linuxDir.file("HALLFAME"));
    // Without this check, two builds that both saved nothing would pass as equal.
    EXPECT_NE(linuxBytes, testing_support::readBytes(sample));
    EXPECT_EQ(testing_support::readBytes(dir->file("HALLFAME")), linuxBytes);
}

// useSample is left out on purpose, so the directory is empty. The program still ends with status
// 0.
TEST_F(WineEndToEndTest, WithoutTheFileTheBoxSaysSoAndAKeyEnds) {
    startExe();
    ASSERT_TRUE(session->waitFor("Hall of Fame File (HALLFAME) Not Found !!"))
        << session->screenText();
    session->keys({"Space"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
}

// The read-only file opens normally and is refused at F1, while the held file is refused at the
// start. Either way the file has to keep its bytes.
TEST_F(WineEndToEndTest, RefusedFilesEndInTheirReports) {
    const struct {
        const char* what;
        bool readOnly;
        bool heldElsewhere;  // by another Wine process, without sharing
        const char* report;
    } cases[] = {
        {"read-only", true, false, "Path/File access error in module ZOLVANE  at address "},
        {"held open unshared", false, true, "Permission denied in module ZOLVANE  at address "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old pane has to end before its directory is replaced. Google Test ran SetUp for the
        // first directory only, so it is called by hand to give the new one to the program's user.
        session.reset();
        dir = std::make_unique<testing_support::TempDir>();
        SetUp();
        useSample();
        if (c.readOnly) {
            // The mode stops the program because it runs as an ordinary user; root could write the
            // file all the same.
            ASSERT_EQ(chmod(dir->file("HALLFAME").c_str(), 0444), 0);
        }
        std::unique_ptr<TmuxSession> holder;
        if (c.heldElsewhere) {
            holder = std::make_unique<TmuxSession>(dir->path());
            holder->command(wine::command(wine::holdFileExe) + " HALLFAME");
            // The file has to be held before the editor starts, or the editor could open it first.
            ASSERT_TRUE(holder->waitFor("held")) << holder->screenText();
        }
        startExe();
        if (c.readOnly) {
            ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
            session->keys({"e"});
            ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
            session->keys({"F1"});
        }
        ASSERT_TRUE(session->waitFor(c.report)) << session->screenText();
        ASSERT_TRUE(answerReport()) << session->screenText();
        // The holder still has the file open here, but Win32 sharing binds Wine's processes, not a
        // Linux read.
        EXPECT_EQ(testing_support::readBytes(dir->file("HALLFAME")),
                  testing_support::readBytes(sample));
        // Ctrl-D stands for the end of input that the holder waits for before it closes the file.
        if (holder) holder->keys({"C-d"});
    }
}

// A command says Win32's refusal in words of its own, as the editor's report
// does in DOS's message.
TEST_F(WineEndToEndTest, ACommandSaysAFileHeldOpenElsewhereIsInUse) {
    useSample();
    TmuxSession holder(dir->path());
    holder.command(wine::command(wine::holdFileExe) + " HALLFAME");
    ASSERT_TRUE(holder.waitFor("held")) << holder.screenText();
    std::string out;
    std::string err;
    EXPECT_EQ(wine::runExe(dir->path(), "--list", out, err), 1) << err;
    EXPECT_NE(err.find("hofedit: cannot read 'HALLFAME': In use by another program"),
              std::string::npos)
        << err;
    holder.keys({"C-d"});
}

TEST_F(WineEndToEndTest, ListAsJsonIsTheLinuxBuilds) {
    useSample();
    std::string out;
    std::string err;
    ASSERT_EQ(wine::runExe(dir->path(), "--list --json", out, err), 0) << err;
    // The Linux build runs from inside the same directory, so neither command line names a folder.
    const std::string line =
        "cd " + shellQuote(dir->path()) + " && " + shellQuote(linuxBinary) + " --list --json";
    FILE* pipe = popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string linuxOut;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        linuxOut.append(buffer, got);
    // pclose returns the wait status, which is 0 only if the command ended normally with status 0.
    ASSERT_EQ(pclose(pipe), 0);
    // Two empty listings would be equal too, so the Linux one has to hold something.
    EXPECT_NE(linuxOut, "");
    EXPECT_EQ(out, linuxOut);
}

// The console's code pages are the user's again after a command and after
// the editor, which set them to UTF-8 while they ran.
TEST_F(WineEndToEndTest, TheConsolesCodePagesComeBack) {
    useSample();
    const std::string run = wine::command("cmd");
    ASSERT_FALSE(run.empty());
    const std::string pages = wine::windowsPath(wine::codePageExe);
    const std::string exe = wine::windowsPath(wine::exe);
    session = std::make_unique<TmuxSession>(dir->path());
    // The quotes keep each & for cmd, which runs the five commands in order: set and print 850,
    // --version, print, the editor, print. The last is code_page.exe, which returns 0.
    session->command(run + " /c " +
                     shellQuote(pages + " 850 & " + exe + " --version & " + pages + " & " + exe +
                                " --sound=off & " + pages) +
                     "; echo \"exit-status=$?\"");
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    const std::string screen = session->screenText();
    EXPECT_NE(screen.find("hofedit "), std::string::npos) << screen;
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = screen.find("output 850 input 850", at)) != std::string::npos;
         ++at)
        ++shown;
    // One line from setting the pages, one after --version and one after the editor. A page left
    // on UTF-8 (65001) would make its line differ and lower the count.
    EXPECT_EQ(shown, 3u) << screen;
}

}  // namespace
