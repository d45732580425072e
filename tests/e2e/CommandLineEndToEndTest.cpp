/*
 * Checks the built binary from the command line: what goes to standard output and standard error,
 * the exit status, and which files change. Most cases call runBinary, which runs without a
 * terminal and hands back both outputs; those that need the editor's screens use the tmux session
 * and read err.txt afterwards. Status 0 is success, 1 means that a file, directory, terminal or
 * output could not be used, and 2 means that the arguments themselves were wrong. Messages are
 * compared word for word where scripts or users would rely on them, and failed or read-only
 * commands must leave HALLFAME as it was.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "EndToEnd.h"
#include "TempDir.h"
#include "TmuxSession.h"

namespace {

using e2e::EndToEndTest;
using e2e::runBinary;
using testing_support::shellQuote;

constexpr const char* title = "SKYREACHVANGUARD  Hall of Fame Editor V 1.0";
// Put before a command to run it as an unprivileged user with no extra groups. Root passes over
// permission bits, so without this the "Permission denied" cases would succeed when the tests run
// as root. The blank at the end separates it from the command.
constexpr const char* nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

TEST(CommandLineTest, HelpVersionAndBadArguments) {
    testing_support::TempDir scratch;
    std::string out, err;
    EXPECT_EQ(runBinary(scratch.path(), "--help", out, err), 0);
    EXPECT_EQ(out.substr(0, 38), "Usage: hofedit [OPTION]... [DIRECTORY]");
    EXPECT_EQ(err, "");
    EXPECT_EQ(runBinary(scratch.path(), "-V", out, err), 0);
    EXPECT_EQ(out.substr(0, 8), "hofedit ");
    // A wrong option leaves standard output empty, so a script that reads it gets no usage text in
    // place of data.
    EXPECT_EQ(runBinary(scratch.path(), "--frobnicate", out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "hofedit: unknown option '--frobnicate'\n"
              "Try 'hofedit --help' for more information.\n");
    // The arguments are split as a shell would, so this is two of them. "one" does not exist
    // either, but the surplus argument is reported first, with status 2 and not the 1 of an
    // unusable directory.
    EXPECT_EQ(runBinary(scratch.path(), "one two", out, err), 2);
    EXPECT_EQ(err.substr(0, 34), "hofedit: unexpected argument 'two'");
}

// A group of single letters is refused at its own letter, not at the option before it.
TEST(CommandLineTest, AnOptionWithOneDashTooFewIsNamedAsTyped) {
    testing_support::TempDir scratch;
    // The option before the bad one is valid in both cases, so the message has to pick out the
    // right word. The suggestion keeps a value that was typed with it, as in '--colors=pc'.
    const std::pair<const char*, const char*> cases[] = {
        {"--list -json", "hofedit: unknown option '-j' (in '-json'; did you mean '--json'?)\n"},
        {"--sound=off -colors=pc",
         "hofedit: unknown option '-c' (in '-colors=pc'; did you mean '--colors=pc'?)\n"},
    };
    for (const auto& [arguments, said] : cases) {
        std::string out, err;
        EXPECT_EQ(runBinary(scratch.path(), arguments, out, err), 2) << arguments;
        EXPECT_EQ(err, std::string(said) + "Try 'hofedit --help' for more information.\n")
            << arguments;
    }
}

TEST(CommandLineTest, WithoutATerminalItSaysSo) {
    testing_support::TempDir scratch;
    std::string out, err;
    EXPECT_EQ(runBinary(scratch.path(), "", out, err), 1);
    EXPECT_EQ(out, "");
    // Only the fixed part is compared; the reason after the colon is left open.
    EXPECT_EQ(err.substr(0, 31), "hofedit: no terminal to run in:");
}

// Refused before the terminal is looked for: there is none here, and the
// message is still about the directory.
TEST(CommandLineTest, ADirectoryThatCannotBeUsedIsOneLineAndStatusOne) {
    testing_support::TempDir scratch;
    // The unprivileged user of the last case must be able to enter the scratch directory, or it
    // would be refused there and not at "locked".
    chmod(scratch.path().c_str(), 0755);
    testing_support::writeBytes(scratch.file("plain"), {1, 2, 3});
    ASSERT_EQ(mkdir(scratch.file("locked").c_str(), 0311), 0);  // enterable, not listable
    // Only "locked" needs the prefix: a missing directory and a plain file are refused whoever
    // asks, but mode 0311 stops only a user who is bound by it.
    const struct {
        std::string directory;
        std::string prefix;
        std::string reason;
    } cases[] = {
        {"missing", "", "No such file or directory"},
        {"plain", "", "Not a directory"},
        {"locked", nobody, "Permission denied"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(runBinary(scratch.path(), c.directory, out, err, c.prefix), 1) << c.directory;
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "hofedit: cannot use directory '" + c.directory + "': " + c.reason + "\n");
    }
}

TEST_F(EndToEndTest, DirectoryArgumentWorksAsIfStartedThere) {
    const std::string game = dir.file("game");
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    // The mixed-case name is deliberate: the editor has to find it as HALLFAME, while its backup
    // below is named in capitals.
    testing_support::writeBytes(game + "/HallFame", e2e::sampleBytes());
    startEditor("", "game");
    ASSERT_TRUE(session->waitFor(title)) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(game + "/HALLFAME.BAK"), e2e::sampleBytes());
    // The backup belongs beside the game's file, not in the directory where the command was typed.
    EXPECT_FALSE(std::filesystem::exists(dir.file("HALLFAME.BAK")));
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");
}

TEST_F(EndToEndTest, AfterTheMissingFileBoxStandardErrorNamesTheDirectory) {
    const std::string empty = dir.file("empty dir");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    // The blank in the name needs the quotes, and shows that the path stays one argument through
    // to the message.
    startEditor("", shellQuote(empty));
    ASSERT_TRUE(session->waitFor("Hall of Fame File (HALLFAME) Not Found !!"))
        << session->screenText();
    session->keys({"x"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    // The message gives the resolved path, so the expected one is resolved too; the two would
    // differ if the temporary directory lay behind a symbolic link.
    const std::string real = std::filesystem::canonical(empty).string();
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "hofedit: no HALLFAME in " + real + "\n");
}

// The scripting commands through the built binary: locale, directory,
// relative paths, exit statuses and what they say.
struct ScriptingTest : ::testing::Test {
    testing_support::TempDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // calls dir.file().
    std::string game = dir.file("game");
    void SetUp() override {
        // Some cases run the binary as another user, who has to get through this directory to
        // reach the game's.
        chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    }
};

TEST_F(ScriptingTest, ListUsesTheLocalesCharacterSet) {
    auto bytes = e2e::sampleBytes();
    // The file is a 2-byte head and eight records of 32 bytes, so pilot 2 starts at 2 + 32 = 34
    // and the third letter of the name is at 36. 0x82 is é in the PC's character set.
    bytes[2 + 32 + 2] = 0x82;  // Ines becomes Inés
    testing_support::writeBytes(game + "/HALLFAME", bytes);
    const struct {
        std::string locale, name;
    } cases[] = {{"C.UTF-8", "Inés Marlowe"}, {"C", "In?s Marlowe"}};
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(runBinary(dir.path(), "--list game", out, err, "env LC_ALL=" + c.locale + " "),
                  0);
        EXPECT_EQ(err, "");
        // The same eight blanks follow both names: é takes two bytes in UTF-8 but one column, so
        // the padding has to count characters. By bytes, the first name would get one blank less.
        EXPECT_NE(out.find("\n 2  " + c.name + "        5  "), std::string::npos) << out;
    }
    std::string out, err;
    EXPECT_EQ(runBinary(dir.path(), "--list --json game", out, err, "env LC_ALL=C "), 0);
    EXPECT_NE(out.find("\"name\": \"Inés Marlowe\""), std::string::npos);  // JSON is UTF-8 always
    EXPECT_EQ(testing_support::readBytes(game + "/HALLFAME"), bytes);
    // Listing only reads, so it makes no backup, unlike the import below.
    EXPECT_FALSE(std::filesystem::exists(game + "/HALLFAME.BAK"));
}

TEST_F(ScriptingTest, ImportTakesTheDocumentFromWhereTheUserIs) {
    testing_support::writeBytes(game + "/HALLFAME", e2e::sampleBytes());
    std::string out, err;
    ASSERT_EQ(runBinary(dir.path(), "--list --json game", out, err), 0);
    testing_support::writeBytes(dir.file("pilots.json"),
                                std::vector<uint8_t>(out.begin(), out.end()));
    // pilots.json lies beside the game directory, not in it: a relative document path counts from
    // where the command runs, even though HALLFAME is looked for in "game".
    EXPECT_EQ(runBinary(dir.path(), "--import pilots.json game", out, err), 0);
    EXPECT_EQ(out + err, "");
    // Exporting and importing again must give the same bytes, with no corrections reported. The
    // backup is made even so.
    EXPECT_EQ(testing_support::readBytes(game + "/HALLFAME"), e2e::sampleBytes());
    EXPECT_EQ(testing_support::readBytes(game + "/HALLFAME.BAK"), e2e::sampleBytes());

    testing_support::writeBytes(dir.file("one.json"),
                                {'[', '{', '"', 'n', 'u', 'm', 'b', 'e', 'r', '"', ':', '8',
                                 ',', '"', 'd', 'e', 'a', 'd', '"', ':', '3', '}', ']'});
    // A value that had to be corrected is a note on standard error and not a failure, so the
    // status stays 0. The document names only the fields to change, and this time the option is
    // written with "=".
    EXPECT_EQ(runBinary(dir.path(), "--import=one.json game", out, err), 0);
    EXPECT_EQ(err, "hofedit: pilot 8: dead 3 corrected to 0\n");
    // "-" reads the document from standard input.
    const std::string piped = "cd " + shellQuote(dir.path()) +
                              " && echo '[{\"number\": 8, \"name\": \"Olu B.\"}]' | " +
                              shellQuote(e2e::binary) + " --import - game";
    // The status of a pipeline is that of its last command, so this is hofedit's own and not
    // echo's.
    EXPECT_EQ(std::system(piped.c_str()), 0);
    EXPECT_EQ(runBinary(dir.path(), "--list game", out, err), 0);
    // The blanks matter: the old name was Olu Brightwater, and letters left over from it would
    // follow "Olu B." here.
    EXPECT_NE(out.find("\n 8  Olu B.    "), std::string::npos) << out;
    EXPECT_EQ(runBinary(dir.path(), "--import missing.json game", out, err), 1);
    EXPECT_EQ(err, "hofedit: cannot read 'missing.json': No such file or directory\n");
}

TEST_F(ScriptingTest, ADirectoryIsFoundWhateverItsCase) {
    ASSERT_EQ(mkdir((game + "/SKYREACH").c_str(), 0755), 0);
    testing_support::writeBytes(game + "/SKYREACH/HALLFAME", e2e::sampleBytes());
    // Each spelling tests another part of the path: the last name, an earlier one with a slash at
    // the end, a wrongly cased name before "..", and an absolute path.
    const std::string spellings[] = {"game/skyreach", "GAME/Skyreach/", "./Game/../game/skyreach",
                                     shellQuote(dir.path()) + "/GAME/skyreach"};
    for (const auto& spelling : spellings) {
        std::string out, err;
        EXPECT_EQ(runBinary(dir.path(), "--list " + spelling, out, err), 0) << spelling << err;
        EXPECT_NE(out.find("Tomas Vrell"), std::string::npos) << spelling;
    }
    std::string out, err;
    // The message repeats the path as typed, not with the SKYREACH found on the disk.
    EXPECT_EQ(runBinary(dir.path(), "--list game/skyreach/nothere", out, err), 1);
    EXPECT_EQ(err,
              "hofedit: cannot use directory 'game/skyreach/nothere': No such file or directory\n");
}

TEST_F(ScriptingTest, FilesThatCannotBeUsedAreStatusOne) {
    std::string out, err;
    // No HALLFAME has been written yet. The editor shows a box and ends with 0 for this, but a
    // script has to see it as a failure.
    EXPECT_EQ(runBinary(dir.path(), "--list game", out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "hofedit: cannot read 'game/HALLFAME': No such file or directory\n");

    testing_support::writeBytes(game + "/HALLFAME", e2e::sampleBytes());
    // Mode 0200 gives the other user nothing at all, so even opening the file to read is refused.
    chmod((game + "/HALLFAME").c_str(), 0200);
    EXPECT_EQ(runBinary(dir.path(), "--list game", out, err, nobody), 1);
    EXPECT_EQ(err, "hofedit: cannot read 'game/HALLFAME': Permission denied\n");

    // Readable but not writable: the import stops at the first record.
    chmod((game + "/HALLFAME").c_str(), 0444);
    // The directory is opened to all so that a new file, such as the backup, can be made in it;
    // what stops the import is then the mode of HALLFAME itself.
    chmod(game.c_str(), 0777);
    testing_support::writeBytes(dir.file("one.json"),
                                {'[', '{', '"', 'n', 'u', 'm', 'b', 'e', 'r', '"', ':', '1',
                                 ',', '"', 'r', 'a', 'n', 'k', '"', ':', '2', '}', ']'});
    // The other user must be able to read the document, or the import would fail before it got to
    // HALLFAME.
    chmod(dir.file("one.json").c_str(), 0644);
    EXPECT_EQ(runBinary(dir.path(), "--import one.json game", out, err, nobody), 1);
    EXPECT_EQ(err.substr(0, 35), "hofedit: cannot write 'game/HALLFAM");
    EXPECT_EQ(testing_support::readBytes(game + "/HALLFAME"), e2e::sampleBytes());

    // Readable again, so that the output is the only thing left that can fail: writes to /dev/full
    // are refused as if the disk were full.
    chmod((game + "/HALLFAME").c_str(), 0644);
    const std::string full = "cd " + shellQuote(dir.path()) + " && " + shellQuote(e2e::binary) +
                             " --list game >/dev/full 2>full.txt";
    const int status = std::system(full.c_str());
    // system() returns a wait status and not the exit code: an exit with 1 is not the number 1
    // here, so the macros have to take it apart.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(e2e::readText(dir.file("full.txt")), "hofedit: cannot write to standard output\n");
}

}  // namespace
