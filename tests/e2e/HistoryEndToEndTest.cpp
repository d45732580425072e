#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;
using e2e::runBinary;
using testing_support::shellQuote;

// Dropping the supplementary groups as well leaves only the permission bits for others. The
// trailing space matters, because the binary's path is appended directly.
constexpr const char* nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// The names in the history folder, sorted, for "nothing changed".
std::vector<std::string> entriesUnder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        names.push_back(entry.path().string());
    // Directory iteration has no set order, so two listings can be compared only once they are
    // sorted.
    std::sort(names.begin(), names.end());
    return names;
}

class HistoryEndToEndTest : public EndToEndTest {
  protected:
    // Starts the editor, optionally renames pilot 1 and saves with F1, then leaves.
    void startAndLeave(const std::string& newName = "") {
        startEditor();
        ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
        if (!newName.empty()) {
            session->keys({"e"});
            ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
            session->keys({"C-End"});
            session->type(newName);
            session->keys({"F1"});
            ASSERT_TRUE(session->waitFor("Pilot's Name....... " + newName))
                << session->screenText();
        }
        session->keys({"Escape"});
        ASSERT_TRUE(waitForExit(0)) << session->screenText();
        // startEditor builds the new session before its assignment releases the old one, so the
        // old one is dropped here to keep two starts from overlapping.
        session.reset();
    }

    std::string run(const std::string& arguments, int expectedStatus) {
        std::string out, err;
        // EXPECT rather than ASSERT, which would need a function returning void.
        EXPECT_EQ(runBinary(dir.path(), arguments, out, err, "env TZ=UTC "), expectedStatus)
            << arguments << "\n"
            << out << err;
        // Both streams are joined, so an unexpected line on either one breaks an exact comparison.
        return out + err;
    }

    // --history's lines, each version's as its number and what it says (the time left out).
    std::vector<std::string> historyLines() {
        const std::string listing = run("--history", 0);
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string line = listing.substr(start, end - start);
            // "   1  2026-12-25 04:46:10  the same as the file now"
            if (line.starts_with("   ") && line.size() > 27 && line[6] == '2')
                line = line.substr(3, 1) + " " + line.substr(27);
            lines.push_back(line);
        }
        return lines;
    }
};

// The second start meets contents that are already the newest version, so the expected listing
// still has two entries, not three.
TEST_F(HistoryEndToEndTest, AnEditSavedAndAnotherStartCanBeUndone) {
    useSample();
    startAndLeave("Zed Kowa");
    startAndLeave();  // the second start's backup replaces the original copy
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME.BAK")),
              testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Zed Kowa", 1874250));
    // Each start truncates err.txt, so this speaks for the second start only.
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");

    // One folder per game directory, named readably from its path.
    std::string folder;
    // /tmp/a-b becomes tmp-a%2Db: the escaped hyphen keeps it apart from /tmp/a/b, which becomes
    // tmp-a-b.
    for (const char c : std::filesystem::canonical(dir.path()).string().substr(1))
        folder += c == '/' ? "-" : c == '-' ? "%2D" : std::string(1, c);
    const std::string heading = "Versions of HALLFAME kept in " + state.path() +
                                "/hofedit/history/" + folder + ", newest first:";
    EXPECT_EQ(historyLines(), (std::vector<std::string>{heading, "1 the same as the file now",
                                                        "2 differs in pilot 1 Tomas Vrell"}));

    const std::string restored = run("--restore 2", 0);
    EXPECT_EQ(restored.substr(0, 13), "Version 2 of ") << restored;
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    // What the file held before is kept: the edit can be had back in turn.
    EXPECT_EQ(historyLines(), (std::vector<std::string>{heading, "1 differs in pilot 1 Zed Kowa",
                                                        "2 the same as the file now"}));
}

TEST_F(HistoryEndToEndTest, AStateFolderThatCannotBeWrittenNeverStopsTheEditor) {
    useSample();
    chmod(dir.path().c_str(), 0777);  // the backup is made as the unprivileged user
    chmod(dir.file("HALLFAME").c_str(), 0666);
    chmod(state.path().c_str(), 0555);
    startEditor(nobody);
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    session->keys({"C-End"});
    session->type("Zed Kowa");
    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor("Pilot's Name....... Zed Kowa")) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")),
              testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Zed Kowa", 1874250));
    // The save is said first, then that no version of it was kept.
    const std::string said = e2e::readText(dir.file("err.txt"));
    const std::string saved = said.substr(0, said.find('\n') + 1);
    EXPECT_TRUE(std::regex_match(
        saved, std::regex("hofedit: saved pilot 1 \\(Zed Kowa\\) at [0-9]{2}:[0-9]{2}\n")))
        << said;
    EXPECT_EQ(said.substr(saved.size()),
              "hofedit: no version of HALLFAME was kept in its history: cannot make " +
                  state.path() + "/hofedit: Permission denied\n");
    EXPECT_TRUE(entriesUnder(state.path()).empty());
}

TEST_F(HistoryEndToEndTest, RestoreRefusesWhatItCannotDoAndChangesNothing) {
    useSample();
    startAndLeave("Zed Kowa");
    const auto edited = testing_support::readBytes(dir.file("HALLFAME"));
    const auto kept = entriesUnder(state.path());
    ASSERT_EQ(kept.size(), 5u);  // hofedit, history, the game's folder and two versions

    EXPECT_EQ(run("--restore 3", 1),
              "hofedit: there is no version 3 of 'HALLFAME' (2 are kept; --history lists "
              "them); nothing changed\n");
    EXPECT_EQ(
        run("--restore=1 " + shellQuote(dir.path() + "/nothere"), 1),
        "hofedit: cannot use directory '" + dir.path() + "/nothere': No such file or directory\n");

    // The file as a link to another, and as a folder: not regular files.
    const std::string elsewhere = dir.file("elsewhere");
    std::filesystem::rename(dir.file("HALLFAME"), elsewhere);
    ASSERT_EQ(symlink("elsewhere", dir.file("HALLFAME").c_str()), 0);
    EXPECT_EQ(run("--restore 2", 1),
              "hofedit: cannot restore 'HALLFAME': it is not a regular file\n");
    // Reading the target shows that the restore did not write through the link.
    EXPECT_EQ(testing_support::readBytes(elsewhere), edited);
    std::filesystem::remove(dir.file("HALLFAME"));
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    EXPECT_EQ(run("--restore 2", 1),
              "hofedit: cannot restore 'HALLFAME': it is not a regular file\n");
    // The names are the same after all four refusals, so none of them added or dropped a version.
    EXPECT_EQ(entriesUnder(state.path()), kept);

    // A version whose contents were changed behind the program's back.
    std::filesystem::remove(dir.file("HALLFAME"));
    // With a regular file back in place, the refusal below has to come from the damaged version.
    std::filesystem::rename(elsewhere, dir.file("HALLFAME"));
    testing_support::writeBytes(kept.back(), {1, 2, 3});  // the newest, version 1
    const std::string damaged = run("--restore 1", 1);
    EXPECT_NE(damaged.find("cannot be read or is damaged; nothing changed"), std::string::npos)
        << damaged;
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), edited);
}

// Run by root, the program keeps no version through another user's folders
// or links (which could lead it to make root's files anywhere); an ordinary
// user's own links are followed as ever.
TEST_F(HistoryEndToEndTest, RootKeepsNoVersionThroughAnotherUsersFoldersOrLinks) {
    struct Case {
        const char* name;
        uid_t homeOwner;
        bool localIsLink;  // else a folder of the home's owner
        uid_t localOwner;
        const char* runner;
        const char* refusal;  // what the line names after "cannot use <path>: ", or none
    };
    const Case cases[] = {
        {"another user's home", 1000, false, 1000, "",
         "/home: it belongs to another user (uid 1000)"},
        {"another user's link in root's home", 0, true, 1000, "",
         "/home/.local: it is a link owned by another user (uid 1000)"},
        {"root's own link", 0, true, 0, "", nullptr},
        {"an ordinary user's own link", 65534, true, 65534, nobody, nullptr},
    };
    useSample();
    chmod(dir.path().c_str(), 0777);  // the backup, made by whoever runs it
    chmod(dir.file("HALLFAME").c_str(), 0666);
    testing_support::writeBytes(dir.file("d.json"), {'[', ']'});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::TempDir place;
        const std::string home = place.file("home"), target = place.file("target");
        ASSERT_TRUE(std::filesystem::create_directory(home));
        ASSERT_TRUE(std::filesystem::create_directory(target));
        ASSERT_EQ(chown(home.c_str(), c.homeOwner, c.homeOwner), 0);
        ASSERT_EQ(chown(target.c_str(), c.localOwner, c.localOwner), 0);
        chmod(place.path().c_str(), 0755);
        const std::string local = home + "/.local";
        if (c.localIsLink) {
            ASSERT_EQ(symlink(target.c_str(), local.c_str()), 0);
            ASSERT_EQ(lchown(local.c_str(), c.localOwner, c.localOwner), 0);
        } else {
            ASSERT_TRUE(std::filesystem::create_directory(local));
            ASSERT_EQ(chown(local.c_str(), c.localOwner, c.localOwner), 0);
        }
        std::string out, err;
        EXPECT_EQ(runBinary(dir.path(), "--import d.json", out, err,
                            "env -u XDG_STATE_HOME HOME=" + shellQuote(home) + " " + c.runner),
                  0)
            << err;
        if (c.refusal) {
            EXPECT_EQ(err, "hofedit: no version of HALLFAME was kept in its history: cannot use " +
                               place.path() + c.refusal + "\n");
            EXPECT_TRUE(std::filesystem::is_empty(target));
        } else {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(std::filesystem::exists(target + "/state/hofedit/history"));
        }
    }
}

}  // namespace
