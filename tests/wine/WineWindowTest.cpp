// hofedit.exe as Explorer starts it: alone on a console that closes when
// it ends. Wine's start opens it such a console window on an X display
// (Xvfb here, whose screen the test sees but cannot read as text); the
// program run as a tmux window's only process is alone on its console too,
// and the window it closes with can be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "RecordBytes.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "WineRun.h"
#include "XvfbDisplay.h"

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

// The pixels of the left half of the window's top rows and of its middle
// that are not the background (the first pixel's colour); a scroll bar may
// stand at the right.
struct Drawn {
    int top = 0;
    int middle = 0;
};

Drawn drawnIn(const testing_support::Image& image) {
    Drawn drawn;
    const uint32_t background = image.pixel(0, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width / 2; ++x) {
            if (image.pixel(x, y) == background) continue;
            if (y < image.height / 10) ++drawn.top;
            if (y > image.height / 3 && y < image.height * 2 / 3) ++drawn.middle;
        }
    }
    return drawn;
}

// A Wine prefix of the test's own beside the run's, made of hard links (at
// once, and taking no room): a Wine server shows every window of its
// prefix on the display its first program had, and the run's has none.
class PrefixOfItsOwn {
  public:
    PrefixOfItsOwn() {
        const char* const shared = std::getenv("HOFEDIT_WINE_PREFIX");
        if (shared == nullptr) return;  // wine::command fails the test
        shared_ = shared;
        path_ = shared_ + "-display-" + std::to_string(getpid());
        const std::string copy = "rm -rf " + shellQuote(path_) + " " + shellQuote(path_ + ".home") +
                                 " && cp -al " + shellQuote(shared_) + " " + shellQuote(path_) +
                                 " && cp -al " + shellQuote(shared_ + ".home") + " " +
                                 shellQuote(path_ + ".home");
        EXPECT_EQ(std::system(copy.c_str()), 0) << copy;
        setenv("HOFEDIT_WINE_PREFIX", path_.c_str(), 1);
    }
    ~PrefixOfItsOwn() {
        if (path_.empty()) return;
        // The server writes its registry as it ends: it is gone before the copy goes.
        const std::string server = "WINEPREFIX=" + shellQuote(path_) +
                                   " setpriv --reuid=" + wine::user + " --regid=" + wine::user +
                                   " --clear-groups wineserver";
        const std::string stop = server + " -k 2>/dev/null; " + server +
                                 " -w 2>/dev/null; rm -rf " + shellQuote(path_) + " " +
                                 shellQuote(path_ + ".home");
        std::system(stop.c_str());
        setenv("HOFEDIT_WINE_PREFIX", shared_.c_str(), 1);
    }
    PrefixOfItsOwn(const PrefixOfItsOwn&) = delete;
    PrefixOfItsOwn& operator=(const PrefixOfItsOwn&) = delete;

  private:
    std::string shared_;
    std::string path_;
};

// As a double-click starts it: wine start, from the folder, with the
// program's own console window. The box fills the middle of the window; after
// the key the window shows the line naming the folder and the prompt at its
// top, and stays until the next key. Left with Esc, it closes at once.
TEST_F(WineWindowTest, StartedLikeADoubleClickItsWindowStaysWhileItHasSomethingToSay) {
    for (const bool sample : {false, true}) {
        SCOPED_TRACE(sample ? "the editor left" : "no HALLFAME");
        dir = std::make_unique<testing_support::TempDir>();
        SetUp();
        if (sample) useSample();
        testing_support::XvfbDisplay display;
        const PrefixOfItsOwn prefix;
        const std::string run = wine::command("start", "", display.name());
        ASSERT_FALSE(run.empty());
        testing_support::Launch launch;
        launch.argv = {"sh", "-c",
                       "cd " + shellQuote(dir->path()) + " && " + run + " /wait " +
                           shellQuote(wine::windowsPath(wine::exe)) + " --sound=off"};
        launch.environment = display.environment();
        testing_support::ChildProcess start(launch);
        const auto window = [&] { return display.findWindow("conhost.exe"); };
        const auto screen = [&] { return drawnIn(display.screenshot(*window())); };
        // Wine's first window on a display takes a while.
        const auto waitFor = [&](auto done) {
            for (int i = 0; i < 1200 && !done(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return done();
        };
        ASSERT_TRUE(waitFor([&] { return window() && screen().middle > 0; }))
            << (window() ? "the window shows no box" : "no console window opened");
        // Sent to the window: Wine takes no focus the server gives without a window manager.
        // xdotool fails when the window goes before it is done: where the key
        // closed it that is the key's own work, else Wine replaced the window
        // as it sized it, and the key goes to the new one.
        const auto key = [&](const std::string& name) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                const auto shown = window();
                if (!shown) return false;
                try {
                    display.run({"xdotool", "key", "--window", *shown, name});
                    return true;
                } catch (const std::runtime_error&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (!window() || start.status()) return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(key(sample ? "Escape" : "space"));
        if (sample) {
            EXPECT_TRUE(waitFor([&] { return start.status().has_value(); }));
            EXPECT_FALSE(window());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !window() || screen().middle == 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(window()) << "the window closed with the program's message";
        const Drawn drawn = screen();
        EXPECT_GT(drawn.top, 0);
        EXPECT_EQ(drawn.middle, 0);
        EXPECT_FALSE(start.status().has_value());
        ASSERT_TRUE(key("x"));
        EXPECT_TRUE(waitFor([&] { return start.status().has_value(); }));
        EXPECT_EQ(start.status(), 0);
        EXPECT_FALSE(window());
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
