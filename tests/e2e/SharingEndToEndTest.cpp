// One hall of fame, two programs: a second editor, an import, and a program
// that takes no lock (the game), each while an editor shows a pilot.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "QuietSound.h"
#include "RecordBytes.h"
#include "TmuxSession.h"

namespace {

using e2e::EndToEndTest;
using testing_support::shellQuote;

// Each test starts the editor on the sample hall of fame in a terminal session, waits until pilot
// 1 shows, and only then lets another party at the same file: a second editor, an import, or a
// plain write. The editor must already be running by then, as the outcome depends on who came
// first. What each side reports is read from its screen or standard error, and HALLFAME is
// compared byte for byte with the sample, the renamed sample or the outside change.
constexpr const char* browseFooter = "ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot";

class SharingTest : public EndToEndTest {
  protected:
    // Pilot 1's name changed to Zed and saved by the editor on screen.
    void renameFirstPilot() {
        session->keys({"e"});
        ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
        session->keys({"C-End"});
        session->type("Zed");
        session->keys({"F1"});
        ASSERT_TRUE(session->waitFor("Pilot's Name....... Zed")) << session->screenText();
        // The form shows the name as it is typed, so the wait above can succeed before the save;
        // only this footer tells that the form has been left.
        ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    }
    std::vector<uint8_t> renamed() const {
        // The score must be the one pilot 1 has in the sample: the rename touches only the name,
        // and the whole file is compared.
        return testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Zed", 1874250);
    }
};

TEST_F(SharingTest, ASecondEditorOnTheFileEndsInTheReportAndLeavesTheBackupAlone) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    renameFirstPilot();

    testing_support::TmuxSession second(dir.path());
    // Standard error goes to second.txt because the first editor's err.txt is in the same
    // directory. The echoed command line holds "$?" unexpanded, so a wait for "second-status=0"
    // matches only the real exit status.
    second.command(shellQuote(e2e::binary) + " " + testing_support::quietSound +
                   " 2>second.txt; echo \"second-status=$?\"");
    ASSERT_TRUE(second.waitFor("Permission denied in module ZOLVANE  at address 1A2F:0043"))
        << second.screenText();
    ASSERT_TRUE(second.waitFor("Hit any key to return to system"));
    bool ended = false;
    // The key is sent again every half second, for about 15 seconds at most, until the shell
    // prints the status.
    for (int attempt = 0; attempt < 30 && !ended; ++attempt) {
        second.keys({"q"});
        ended = second.waitFor("second-status=0", std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(ended) << second.screenText();
    // Once its terminal is back, the second says why, naming the first.
    const std::string said = e2e::readText(dir.file("second.txt"));
    // The match keeps iterators into `said`, which must therefore outlive it.
    std::smatch holder;
    ASSERT_TRUE(std::regex_match(
        said, holder,
        std::regex("hofedit: Permission denied in module ZOLVANE  at address 1A2F:0043: "
                   "'HALLFAME' is locked by another hofedit \\(process ([0-9]+)\\); leave that "
                   "one first, then start hofedit again\n")))
        << said;
    // The second editor has exited by now, so a live process with this working directory is the
    // first one.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + holder[1].str() + "/cwd"),
              std::filesystem::canonical(dir.path()))
        << "the process named is the first editor";
    // The backup is still the first editor's, made before its save.
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME.BAK")), e2e::sampleBytes());

    // The first editor goes on as before.
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), renamed());
}

TEST_F(SharingTest, AnImportWhileTheEditorShowsThePilotIsRefusedAndTheSaveStands) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    // A valid change to the pilot on screen, [{"number":1,"rank":2}], so that the lock is what
    // stops the import.
    testing_support::writeBytes(dir.file("doc.json"),
                                {'[', '{', '"', 'n', 'u', 'm', 'b', 'e', 'r', '"', ':', '1',
                                 ',', '"', 'r', 'a', 'n', 'k', '"', ':', '2', '}', ']'});
    std::string out, err;
    EXPECT_EQ(e2e::runBinary(dir.path(), "--import=doc.json", out, err), 1);
    const std::string locked = "hofedit: 'HALLFAME' is locked by another hofedit (process ";
    EXPECT_EQ(err.substr(0, locked.size()), locked);
    // The ending is 19 characters long, its newline included; the process number before it varies,
    // so only the two ends are compared.
    EXPECT_EQ(err.substr(err.size() - 19), "); nothing written\n");
    // The first newline is also the last character: the refusal is a single line.
    EXPECT_EQ(err.find('\n'), err.size() - 1);
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());

    renameFirstPilot();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), renamed());
}

// The game takes no lock: its change is caught when the editor saves.
TEST_F(SharingTest, ASaveOverAChangeByAProgramWithoutALockEndsInTheReport) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    const auto changed = testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Ace", 99);
    {
        const int fd = ::open(dir.file("HALLFAME").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Overwrites only pilot 1's record, in place: 32 bytes from offset 2, so pilot 2's at
        // offset 34 is untouched.
        ASSERT_EQ(pwrite(fd, changed.data() + 2, 32, 2), 32);
        ::close(fd);
    }
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    // Nothing was typed in the form: a save without edits must notice the outside change too.
    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor("Permission denied in module ZOLVANE  at address 1A2F:0127"))
        << session->screenText();
    ASSERT_TRUE(answerReport()) << session->screenText();
    EXPECT_EQ(e2e::readText(dir.file("err.txt")),
              "hofedit: Permission denied in module ZOLVANE  at address 1A2F:0127: 'HALLFAME' was "
              "changed by another program since hofedit read it; that change was kept and the "
              "pilot not saved; start hofedit again to see the file as it is now\n");
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), changed);
    // The backup holds the bytes from before the outside write.
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME.BAK")), e2e::sampleBytes());
}

}  // namespace
