// The history as the editor and the import feed it, and what --history says:
// real files in a directory and a state folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HallOfFameFixture.h"
#include "TempDir.h"
#include "app/HallOfFameEditor.h"
#include "cli/Directory.h"
#include "cli/HistoryCommand.h"
#include "cli/ImportCommand.h"
#include "history/GameHistory.h"
#include "pc/ScriptedPc.h"
#include "program/HistoryKeeper.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;

// Gives each test its own HALLFAME and an empty state folder, so the versions it counts are its
// own. The helpers enter the directory just for the length of a call, because the editor and the
// history work on the current one.
class HistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);  // the names as --history writes them in UTF-8
        testing_support::writeBytes(dir.file("HALLFAME"), cli_test::fixtureBytes());
    }
    // The environment belongs to the whole process, so both variables go before another test runs.
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        unsetenv("LC_ALL");
    }

    // Starts the editor on the scripted PC and leaves at once with Esc.
    std::string startAndLeave() {
        ScopedChdir inside(dir.path());
        pc::ScriptedPc pc;
        // The key is queued before run() starts, as run() returns only once the editor is left.
        pc.type(pc::Key::Esc);
        program::HistoryKeeper keeper;
        app::HallOfFameEditor(pc, dos::FileCalls::system(), keeper).run();
        return keeper.failureLine();
    }
    // Opens the history anew and returns the contents of its versions, newest first. An unreadable
    // version becomes a text of its own, so a comparison fails instead of passing over it.
    std::vector<std::string> kept() {
        ScopedChdir inside(dir.path());
        history::GameHistory history(cli::currentDirectory());
        std::vector<std::string> contents;
        for (const auto& version : history.versions())
            contents.push_back(history.contentsOf(version).value_or("(unreadable)"));
        return contents;
    }
    std::string file() const {
        const auto bytes = testing_support::readBytes(dir.file("HALLFAME"));
        return {bytes.begin(), bytes.end()};
    }

    TempDir dir;
    TempDir state;
};

// Each start finds another byte 0, from 0 to 149, so it adds a version. The versions with 50 to
// 149 stay and the 50 oldest go.
TEST_F(HistoryTest, OneHundredFiftyStartsKeepTheNewestHundred) {
    std::vector<std::string> seen;
    for (int start = 0; start < 150; ++start) {
        auto bytes = cli_test::fixtureBytes();
        bytes[0] = static_cast<uint8_t>(start);  // a header byte the game changed
        testing_support::writeBytes(dir.file("HALLFAME"), bytes);
        EXPECT_EQ(startAndLeave(), "");
        // Put in front to match the order of kept(), so that resize(100) cuts off the oldest.
        seen.insert(seen.begin(), file());
    }
    seen.resize(100);
    EXPECT_EQ(kept(), seen);
    EXPECT_EQ(startAndLeave(), "");  // as it was: nothing new, nothing dropped
    EXPECT_EQ(kept(), seen);
}

TEST_F(HistoryTest, TheImportKeepsTheFileBeforeAndAfter) {
    const std::string before = file();
    std::ostringstream err;
    {
        ScopedChdir inside(dir.path());
        program::HistoryKeeper keeper;
        cli::importPilots(R"([{"number": 2, "rank": 1}])", "p.json", "", err, keeper);
        EXPECT_EQ(keeper.failureLine(), "");
    }
    EXPECT_EQ(kept(), (std::vector<std::string>{file(), before}));
    // Were both contents equal, the check above could not tell their order.
    EXPECT_NE(file(), before);
}

TEST_F(HistoryTest, RestoreBringsBackAFileThatWasDeleted) {
    const std::string before = file();
    EXPECT_EQ(startAndLeave(), "");
    std::filesystem::remove(dir.file("HALLFAME"));
    std::ostringstream out;
    {
        ScopedChdir inside(dir.path());
        // Version 1 is the newest, here the only one, kept by the start above.
        cli::restoreVersion(1, "", out);
    }
    EXPECT_EQ(file(), before);
    EXPECT_EQ(out.str().substr(0, 13), "Version 1 of ");
    EXPECT_TRUE(out.str().ends_with(" is back in HALLFAME.\n")) << out.str();
    struct stat status {};
    ASSERT_EQ(stat(dir.file("HALLFAME").c_str(), &status), 0);
    // The mask drops the file type and leaves the permission bits. The deleted file's mode is
    // gone, so this one comes from the restore.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(kept(), std::vector<std::string>{before});
}

TEST_F(HistoryTest, AStateFolderInTheWayIsOneLineAfterTheRun) {
    testing_support::writeBytes(state.file("hofedit"), {'x'});  // a file where a folder belongs
    EXPECT_EQ(startAndLeave(),
              "hofedit: no version of HALLFAME was kept in its history: cannot open " +
                  state.path() + "/hofedit: Not a directory");
}

TEST_F(HistoryTest, HistorySaysInWhichPilotsEachVersionDiffers) {
    const std::string now = file();
    auto renamed = cli_test::fixtureBytes();
    renamed[2 + 32 + 0] = 'X';      // pilot 2's name
    // Records of 32 bytes follow a header of 2, so pilot 3 starts at 66 and this is byte 96.
    // Flipping a bit changes the byte whatever it held.
    renamed[2 + 2 * 32 + 30] ^= 1;  // a byte of pilot 3's record
    auto header = cli_test::fixtureBytes();
    header[1] ^= 0xFF;
    {
        ScopedChdir inside(dir.path());
        history::GameHistory history(cli::currentDirectory());
        history.keep(std::string(renamed.begin(), renamed.end()));
        history.keep(std::string(header.begin(), header.end()));
        // 100 bytes hold the header, pilots 1 to 3 (up to byte 98) and two letters of pilot 4's
        // name, hence the "Pi" expected below.
        history.keep(now.substr(0, 100));  // a short file: the rest reads as 0
        history.keep(now);
    }
    std::ostringstream out;
    {
        ScopedChdir inside(dir.path());
        cli::showHistory("", out);
    }
    std::istringstream lines(out.str());
    std::vector<std::string> said;
    // Characters 4 to 24 are cut out and not compared. The min keeps substr from throwing on a
    // line shorter than 25.
    for (std::string line; std::getline(lines, line);)
        said.push_back(line.substr(0, 4) + line.substr(std::min<std::size_t>(line.size(), 25)));
    EXPECT_EQ(said.size(), 5u) << out.str();
    if (said.size() < 5) return;
    EXPECT_EQ(said[1], "   1  the same as the file now");
    EXPECT_EQ(said[2], "   2  differs in pilot 4 Pi, pilot 5, pilot 6, pilot 7, pilot 8");
    EXPECT_EQ(said[3], "   3  other bytes than the pilots differ");
    // The names are those of the old version, so pilot 2 appears with its X.
    EXPECT_EQ(said[4], "   4  differs in pilot 2 XBCDEFGHIJKLMNOPQRSTUV, pilot 3 Renée Dubé");

    // A HALLFAME that cannot be read now: the versions all the same, against nothing.
    std::filesystem::remove(dir.file("HALLFAME"));
    std::filesystem::create_directory(dir.file("HALLFAME"));
    out.str("");
    {
        ScopedChdir inside(dir.path());
        cli::showHistory("", out);
    }
    const std::string listing = out.str();
    EXPECT_NE(listing.find("\n(HALLFAME is not a regular file)\n   1  "), std::string::npos)
        << listing;
    // Pilot 1 is alike in the kept versions and is named here only because there is no current
    // file to compare with.
    EXPECT_NE(listing.find("differs in pilot 1 "), std::string::npos) << listing;
}

}  // namespace
