// hofedit.exe as Explorer starts it: alone on a console that closes when
// it ends. Under Wine the closest is the program run as a tmux window's
// only process, which owns its console alone and whose window closes with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "RecordBytes.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "WineRun.h"

namespace {

using testing_support::shellQuote;
using testing_support::TmuxSession;
constexpr uid_t nobody = 65534;
constexpr const char* closingPrompt = "Press any key to close this window.";
constexpr const char* browseFooter = "ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot";

class WineWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chown(dir->path().c_str(), nobody, nobody), 0); }

    void useSample(const std::string& name = "HALLFAME") {
        testing_support::writeBytes(dir->file(name),
                                    testing_support::readBytes(testing_support::sampleFile()));
        ASSERT_EQ(chown(dir->file(name).c_str(), nobody, nobody), 0);
    }

    // The window's shell is replaced by the program: the window closes when it ends.
    void startAlone(const std::string& arguments) {
        const std::string run = wine::command(wine::exe);
        ASSERT_FALSE(run.empty());
        window = std::make_unique<TmuxSession>(dir->path());
        window->command("exec " + run + " --sound=off " + arguments);
    }

    bool open() const { return !window->tmux({"list-panes"}).empty(); }

    bool closes(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (open()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::unique_ptr<testing_support::TempDir> dir = std::make_unique<testing_support::TempDir>();
    std::unique_ptr<TmuxSession> window;
};

// What it says before it ends stays until a key; where it says nothing
// (the editor left), the window closes at once.
TEST_F(WineWindowTest, WhatTheProgramSaysStaysUntilAKey) {
    const struct {
        const char* what;
        bool sample;
        const char* arguments;
        const char* shown;  // on the editor's screen, answered by the key
        const char* key;
        const char* said;  // what stays, "" where nothing is said
    } cases[] = {
        {"no HALLFAME: the box, then the line naming the folder", false, "",
         "Hall of Fame File (HALLFAME) Not Found !!", "Space", "hofedit: no HALLFAME in Z:\\"},
        {"the editor left", true, "", browseFooter, "Escape", ""},
        {"a listing", true, "--list", nullptr, nullptr, " 8  Olu Brightwater"},
        {"a bad command line", true, "--colours=pc", nullptr, nullptr,
         "Try 'hofedit --help' for more information."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        dir = std::make_unique<testing_support::TempDir>();
        SetUp();
        if (c.sample) useSample();
        startAlone(c.arguments);
        if (c.shown != nullptr) {
            ASSERT_TRUE(window->waitFor(c.shown)) << window->screenText();
            window->keys({c.key});
        }
        if (std::string(c.said).empty()) {
            EXPECT_TRUE(closes());
            continue;
        }
        ASSERT_TRUE(window->waitFor(closingPrompt)) << window->screenText();
        EXPECT_NE(window->screenText().find(c.said), std::string::npos) << window->screenText();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(open());
        window->keys({"x"});
        EXPECT_TRUE(closes()) << window->screenText();
    }
}

// Explorer names the file dropped on the program with its full path.
TEST_F(WineWindowTest, AHallOfFameDroppedOnTheProgramOpensItsFolder) {
    useSample("hallfame");
    const std::string dropped = wine::windowsPath(dir->file("hallfame"));
    startAlone(shellQuote(dropped));
    ASSERT_TRUE(window->waitFor("Tomas Vrell")) << window->screenText();
    ASSERT_TRUE(window->waitFor(browseFooter)) << window->screenText();
    window->keys({"Escape"});
    EXPECT_TRUE(closes()) << window->screenText();
    std::string out, err, inFolder;
    ASSERT_EQ(wine::runExe("/", "--list " + shellQuote(dropped), out, err), 0) << err;
    ASSERT_EQ(wine::runExe(dir->path(), "--list", inFolder, err), 0) << err;
    EXPECT_EQ(out, inFolder);
}

TEST_F(WineWindowTest, SlashQuestionMarkIsHelpNamingTheWindowsHistoryFolder) {
    std::string help, slash, err;
    ASSERT_EQ(wine::runExe(dir->path(), "--help", help, err), 0) << err;
    ASSERT_EQ(wine::runExe(dir->path(), shellQuote("/?"), slash, err), 0) << err;
    EXPECT_EQ(slash, help);
    EXPECT_NE(help.find("kept as a version\nin %LOCALAPPDATA%\\hofedit\\history.\n"),
              std::string::npos)
        << help;
    EXPECT_EQ(help.find("XDG_STATE_HOME"), std::string::npos) << help;
}

// The folder --history names is the one the versions are in.
TEST_F(WineWindowTest, TheHistoryNamesTheFolderOfItsVersions) {
    useSample();
    std::string out, err, json;
    ASSERT_EQ(wine::runExe(dir->path(), "--list --json", json, err), 0) << err;
    json.replace(json.find("Tomas Vrell"), 11, "Tomas Vrell Jr");
    std::ofstream(dir->file("pilots.json"), std::ios::binary) << json;
    ASSERT_EQ(wine::runExe(dir->path(), "--import pilots.json", out, err), 0) << err;
    ASSERT_EQ(wine::runExe(dir->path(), "--history", out, err), 0) << err;
    const std::string before = "kept in ", after = ", newest first:\n";
    const auto start = out.find(before);
    const auto end = out.find(after);
    ASSERT_NE(start, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
    const std::string folder = out.substr(start + before.size(), end - start - before.size());
    EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
    struct stat status {};
    ASSERT_EQ(stat(wine::unixPath(folder).c_str(), &status), 0) << folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << folder;
}

}  // namespace
