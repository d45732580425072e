// hofedit.exe under Wine: the messages show a path the way Windows writes it,
// the directory as it was typed and a backslash before the file's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "WineRun.h"

namespace {

using testing_support::shellQuote;
constexpr uid_t nobody = 65534;

// Sets up three game folders: "empty" has no HALLFAME, "game" has the whole sample and "short" has
// only its first 100 bytes. The tests name them by their Windows paths and look for those paths in
// what the program says.
class WinePathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"empty", "game", "short"}) {
            std::filesystem::create_directory(dir.file(folder));
            ASSERT_EQ(chown(dir.file(folder).c_str(), nobody, nobody), 0);
        }
        // The folder above them is given away too, as the commands are run from it and the shell
        // writes err.txt there.
        ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
        testing_support::writeBytes(dir.file("game/HALLFAME"),
                                    testing_support::readBytes(testing_support::sampleFile()));
        auto bytes = testing_support::readBytes(testing_support::sampleFile());
        // The editor's message is expected to give this size, so the two numbers have to change
        // together.
        bytes.resize(100);
        testing_support::writeBytes(dir.file("short/HALLFAME"), bytes);
        for (const char* file : {"game/HALLFAME", "short/HALLFAME"})
            ASSERT_EQ(chown(dir.file(file).c_str(), nobody, nobody), 0);
    }

    // The folder as Windows names it (Z:\...).
    std::string windows(const std::string& folder) const {
        return wine::windowsPath(dir.file(folder));
    }

    testing_support::TempDir dir;
};

TEST_F(WinePathsTest, ACommandsMessagesJoinTheDirectoryAndTheFileWithABackslash) {
    // The table is built inside the test because its paths depend on the fixture's temporary
    // directory. A folder typed with its own backslash must still give one separator before
    // HALLFAME, not two.
    const struct {
        const char* what;
        std::string arguments;
        std::string said;  // in what the command writes to standard error or output
    } cases[] = {
        {"a folder without the file", "--list " + shellQuote(windows("empty")),
         "hofedit: cannot read '" + windows("empty") + "\\HALLFAME': "},
        {"a folder typed with its separator", "--list " + shellQuote(windows("empty") + "\\"),
         "hofedit: cannot read '" + windows("empty") + "\\HALLFAME': "},
        {"a folder typed with slashes", "--list " + shellQuote("Z:" + dir.file("empty")),
         "hofedit: cannot read 'Z:" + dir.file("empty") + "\\HALLFAME': "},
        {"a version that is not kept", "--restore 5 " + shellQuote(windows("game")),
         "hofedit: there is no version 5 of '" + windows("game") + "\\HALLFAME' "},
        {"the file named for its folder",
         "--restore 5 " + shellQuote(windows("game") + "\\HALLFAME"),
         "hofedit: there is no version 5 of '" + windows("game") + "\\HALLFAME' "},
        {"the history", "--history " + shellQuote(windows("game")),
         "No versions of " + windows("game") + "\\HALLFAME are kept yet (in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, err;
        // The exit status is not looked at: the cases mix refusals with a plain answer, and the
        // words alone are tested here.
        wine::runExe(dir.path(), c.arguments, out, err);
        const std::string said = out + err;
        const auto at = said.find(c.said);
        // The line is cut from the expected words to the next newline. If none follows, the count
        // is larger than what is left and substr stops at the end of the text.
        ASSERT_NE(at, std::string::npos) << said;
        // Nothing else on that line joins with a slash: the history's folder neither.
        const std::string line = said.substr(at, said.find('\n', at) - at);
        // The folder typed with slashes keeps them in the message, so that case is left out. The
        // conversion to std::string makes this compare the text and not two pointers.
        if (std::string(c.what) != "a folder typed with slashes") {
            EXPECT_EQ(line.find('/'), std::string::npos) << line;
        }
    }
}

// The editor's word after its run names the file as the commands do.
TEST_F(WinePathsTest, TheEditorsWordAfterTheRunJoinsWithABackslash) {
    const std::string run = wine::command(wine::exe);
    ASSERT_FALSE(run.empty());
    testing_support::TmuxSession session(dir.path());
    // The quotes keep the shell from taking the path's backslashes as escapes. Standard error goes
    // to a file, where the message can be read whole, without the pane's line breaks.
    session.command(run + " --sound=off " + shellQuote(windows("short")) +
                    " 2>err.txt; echo \"exit-status=$?\"");
    ASSERT_TRUE(session.waitFor("SPACEBAR - Next Pilot")) << session.screenText();
    session.keys({"Escape"});
    // The exit status shows that the program has ended, so err.txt is complete when it is read.
    ASSERT_TRUE(session.waitFor("exit-status=0")) << session.screenText();
    const auto bytes = testing_support::readBytes(dir.file("err.txt"));
    const std::string err(bytes.begin(), bytes.end());
    EXPECT_NE(err.find("hofedit: " + windows("short") + "\\HALLFAME is 100 bytes; "),
              std::string::npos)
        << err;
}

}  // namespace
