// hofedit.exe's commands on folders and documents whose names are not
// ASCII, against the Linux build: the same bytes where the output is
// redirected, and the same characters on the console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "WineRun.h"

namespace {

using testing_support::shellQuote;
constexpr uid_t nobody = 65534;

// Cyrillic, Latin with an umlaut and a space, Japanese: no one ANSI code
// page holds all three.
const char* const folderNames[] = {"Игры", "Spiele Ärger", "ゲーム"};
// The last pilot's name, not ASCII either ("Olu Brïghtwäter" in CP437).
const std::string lastPilot = "Olu Brïghtwäter";
const std::string lastPilotCp437 = "Olu Br\x8Bghtw\x84ter";

class WineNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The user the program runs as owns the folders it works in: Wine's
        // user here, root for the Linux build, which refuses a state folder
        // in another user's folder.
        ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
    }

    // A game folder of that name in base, holding the sample with the last
    // pilot renamed.
    static std::string gameFolder(const testing_support::TempDir& base, const std::string& name) {
        const std::string path = base.file(name);
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        EXPECT_EQ(chown(path.c_str(), nobody, nobody), 0);
        testing_support::writeBytes(path + "/HALLFAME", original());
        EXPECT_EQ(chown((path + "/HALLFAME").c_str(), nobody, nobody), 0);
        return path;
    }

    static std::vector<uint8_t> original() {
        const auto sample = testing_support::readBytes(testing_support::sampleFile());
        return testing_support::withNameAndScore(sample, 7, lastPilotCp437, 45300);
    }

    // The folder's pilots as JSON with the last one renamed once more, as
    // a document named in the same script beside the file.
    static std::string writeDocument(const testing_support::TempDir& base,
                                     const std::string& name) {
        std::string json, err;
        EXPECT_EQ(wine::runLinux(base.path(), "--list --json " + shellQuote(name), stateHome(base),
                                 json, err),
                  0)
            << err;
        json.replace(json.find(lastPilot), lastPilot.size(), "Zoë Ünal");
        const std::string document = name + "/пилоты.json";
        std::ofstream(base.file(document), std::ios::binary) << json;
        return document;
    }

    static std::string stateHome(const testing_support::TempDir& base) {
        return base.file("state");
    }

    testing_support::TempDir dir;       // hofedit.exe's
    testing_support::TempDir linuxDir;  // the Linux build's
};

TEST_F(WineNamesTest, ListingsOfAFolderNamedInAnyScriptAreTheLinuxBuilds) {
    for (const std::string name : folderNames) {
        gameFolder(dir, name);
        for (const std::string options : {"--list", "--list --json"}) {
            SCOPED_TRACE(options + " " + name);
            std::string out, err, linuxOut, linuxErr;
            const std::string arguments = options + " " + shellQuote(name);
            ASSERT_EQ(wine::runExe(dir.path(), arguments, out, err), 0) << err;
            ASSERT_EQ(
                wine::runLinux(dir.path(), arguments, stateHome(linuxDir), linuxOut, linuxErr), 0)
                << linuxErr;
            EXPECT_NE(linuxOut.find(lastPilot), std::string::npos) << linuxOut;
            EXPECT_EQ(out, linuxOut);
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(WineNamesTest, AnImportOfADocumentNamedInAnyScriptWritesWhatTheLinuxBuildWrites) {
    for (const std::string name : folderNames) {
        SCOPED_TRACE(name);
        const std::string folder = gameFolder(dir, name);
        const std::string linuxFolder = gameFolder(linuxDir, name);
        const std::string document = writeDocument(dir, name);
        writeDocument(linuxDir, name);
        const std::string arguments = "--import " + shellQuote(document) + " " + shellQuote(name);
        std::string out, err, linuxOut, linuxErr;
        ASSERT_EQ(wine::runExe(dir.path(), arguments, out, err), 0) << err;
        ASSERT_EQ(
            wine::runLinux(linuxDir.path(), arguments, stateHome(linuxDir), linuxOut, linuxErr), 0)
            << linuxErr;
        const auto linuxBytes = testing_support::readBytes(linuxFolder + "/HALLFAME");
        EXPECT_NE(linuxBytes, original());
        EXPECT_EQ(testing_support::readBytes(folder + "/HALLFAME"), linuxBytes);
        EXPECT_EQ(out, linuxOut);
        EXPECT_EQ(err, linuxErr);
    }
}

// The import keeps the file before and after; the restore puts the first back.
TEST_F(WineNamesTest, TheHistoryOfAFolderNamedInAnyScriptIsShownAndRestored) {
    for (const std::string name : folderNames) {
        SCOPED_TRACE(name);
        const std::string folder = gameFolder(dir, name);
        const std::string document = writeDocument(dir, name);
        std::string out, err;
        ASSERT_EQ(
            wine::runExe(dir.path(), "--import " + shellQuote(document) + " " + shellQuote(name),
                         out, err),
            0)
            << err;
        ASSERT_EQ(wine::runExe(dir.path(), "--history " + shellQuote(name), out, err), 0) << err;
        EXPECT_EQ(err, "");
        EXPECT_NE(out.find("Versions of " + name + "\\HALLFAME kept in "), std::string::npos)
            << out;
        EXPECT_NE(out.find("the same as the file now"), std::string::npos) << out;
        EXPECT_NE(out.find("differs in pilot 8 " + lastPilot), std::string::npos) << out;
        ASSERT_EQ(wine::runExe(dir.path(), "--restore 2 " + shellQuote(name), out, err), 0) << err;
        EXPECT_NE(out.find("Version 2 of "), std::string::npos) << out;
        EXPECT_EQ(testing_support::readBytes(folder + "/HALLFAME"), original());
    }
}

// Started from a command prompt (cmd, which shares the console): the
// listing, the JSON and a message naming a missing folder show every
// character, as the console's own UTF-16. (A name with a space would need
// cmd's quotes, which Wine's command line escapes.)
TEST_F(WineNamesTest, TheConsoleShowsEveryCharacterOfTheNames) {
    for (const std::string name : folderNames) gameFolder(dir, name);
    const std::string run = wine::command("cmd");
    ASSERT_FALSE(run.empty());
    const std::string exe = wine::windowsPath(wine::exe);
    testing_support::TmuxSession session(dir.path(), 100, 60);
    session.command(run + " /c " +
                    shellQuote(exe + " --list --json Игры & " + exe + " --list ゲーム & " + exe +
                               " --list Нет") +
                    "; echo \"exit-status=$?\"");
    // The last command fails, and cmd ends with its status.
    ASSERT_TRUE(session.waitFor("exit-status=1")) << session.screenText();
    const std::string screen = session.screenText();
    EXPECT_NE(screen.find("\"name\": \"" + lastPilot + "\""), std::string::npos) << screen;
    EXPECT_NE(screen.find(" 8  " + lastPilot + "     0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("hofedit: cannot use directory 'Нет': "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\uFFFD"), std::string::npos) << screen;
}

}  // namespace
