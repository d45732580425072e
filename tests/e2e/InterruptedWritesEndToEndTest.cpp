// The writes of --restore, --import and the start, interrupted from outside:
// signals and failures at chosen system calls (the call shim under
// LD_PRELOAD), a file swapped for a link while the program waits in one, and
// files owned by someone else than the user running the program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CallFault.h"
#include "EndToEnd.h"
#include "LeftTemporaries.h"
#include "RecordBytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::EndToEndTest;
using e2e::fault;
using e2e::runBinary;
using testing_support::shellQuote;

constexpr const char* threePilots =
    R"([{"number": 1, "name": "Ada Quill"}, {"number": 2, "name": "Bo Renn"},)"
    R"( {"number": 3, "name": "Cy Moss"}])";

// The contents of every version kept under a state folder.
std::vector<std::vector<uint8_t>> versionsUnder(const std::string& state) {
    std::vector<std::vector<uint8_t>> versions;
    if (!fs::exists(state + "/hofedit")) return versions;
    for (const auto& entry : fs::recursive_directory_iterator(state + "/hofedit"))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
            versions.push_back(testing_support::readBytes(entry.path().string()));
    return versions;
}

std::string statusOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return "missing";
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " +
           std::to_string(status.st_mode & 07777);
}

class InterruptedWritesTest : public EndToEndTest {
  protected:
    int run(const std::string& arguments, const std::string& prefix = "") {
        return runBinary(dir.path(), arguments, out, err, "env TZ=UTC " + prefix);
    }
    // Three pilots renamed in the file there: two versions kept, as it was
    // and as it is now.
    void importThreePilots(const std::string& prefix = "") {
        const std::string text = threePilots;
        testing_support::writeBytes(dir.file("d.json"), {text.begin(), text.end()});
        ASSERT_EQ(run("--import d.json", prefix), 0) << err;
        imported = testing_support::readBytes(dir.file("HALLFAME"));
        ASSERT_NE(imported, e2e::sampleBytes());
    }

    std::string out, err;
    std::vector<uint8_t> imported;
};

TEST_F(InterruptedWritesTest, ARestoreKeepsTheOwnerGroupAndModeOfTheFile) {
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* runner;  // who restores
    };
    const Case cases[] = {
        {"a player's file, restored by root", 1000, 1000, 0644, ""},
        {"a shared group's file, restored by another player", 65534, 4242, 0664,
         "setpriv --reuid=1000 --regid=4242 --clear-groups "},
    };
    chmod(dir.path().c_str(), 0777);  // the import's backup, made by whoever runs it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ownState = state.file(std::to_string(&c - cases));
        ASSERT_TRUE(fs::create_directory(ownState));
        chmod(ownState.c_str(), 0777);
        const std::string prefix = "XDG_STATE_HOME=" + shellQuote(ownState) + " " + c.runner;
        useSample();
        ASSERT_EQ(chown(dir.file("HALLFAME").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(dir.file("HALLFAME").c_str(), c.mode), 0);
        const std::string before = statusOf(dir.file("HALLFAME"));
        importThreePilots(prefix);
        ASSERT_EQ(statusOf(dir.file("HALLFAME")), before);
        ASSERT_EQ(run("--restore 2", prefix), 0) << err;
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
        EXPECT_EQ(statusOf(dir.file("HALLFAME")), before);
    }
}

// The restore reads and writes only the file it checked: while it waits in
// each open of HALLFAME in turn, the file is swapped for a link to a secret
// of root's, which must never be kept as a version nor written into.
TEST_F(InterruptedWritesTest, ARestoreNeverReadsOrWritesALinkSwappedIn) {
    const testing_support::TempDir elsewhere;
    const std::string secret = elsewhere.file("secret");
    const std::vector<uint8_t> secretBytes(258, 'S');
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE("held in open " + std::to_string(nth));
        fs::remove_all(state.path() + "/hofedit");
        fs::remove(dir.file("HALLFAME"));
        fs::remove(dir.file("HALLFAME.moved"));
        useSample();
        importThreePilots();
        testing_support::writeBytes(secret, secretBytes);
        chmod(secret.c_str(), 0600);
        const std::string held = dir.file("held");
        std::atomic<bool> ended{false};
        int status = -1;
        std::thread restore([&] {
            status = run("--restore 2", fault("open", "HALLFAME", nth, "hold:" + held));
            ended = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && !fs::exists(held) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const bool wasHeld = fs::exists(held);
        if (wasHeld) {
            fs::rename(dir.file("HALLFAME"), dir.file("HALLFAME.moved"));
            fs::create_symlink(secret, dir.file("HALLFAME"));
            fs::remove(held);
        }
        restore.join();
        EXPECT_EQ(testing_support::readBytes(secret), secretBytes);
        for (const auto& version : versionsUnder(state.path()))
            EXPECT_NE(version, secretBytes) << "kept as a version";
        if (wasHeld) {
            EXPECT_TRUE(fs::is_symlink(dir.file("HALLFAME")));
        }
        // Refused, or done on the file that was checked.
        if (status == 0) {
            EXPECT_EQ(testing_support::readBytes(dir.file(wasHeld ? "HALLFAME.moved" : "HALLFAME")),
                      e2e::sampleBytes());
        } else {
            EXPECT_EQ(status, 1) << err;
            EXPECT_NE(err.find("cannot restore 'HALLFAME': "), std::string::npos) << err;
        }
    }
}

// The import and the start read, keep and back up only the file they locked:
// while either waits in each later open of HALLFAME in turn, the file is swapped for
// a link to a secret of root's, which no version nor backup may then hold.
TEST_F(InterruptedWritesTest, AnImportOrAStartNeverReadsALinkSwappedIn) {
    const testing_support::TempDir elsewhere;
    const std::string secret = elsewhere.file("secret");
    const std::vector<uint8_t> secretBytes(258, 'S');
    const std::string held = dir.file("held");
    for (const bool editor : {false, true}) {
        // The first open is the lock's check: a link found there is the file,
        // followed as the editor follows it; every later one must be the file locked.
        for (int nth = 2; nth <= 5; ++nth) {
            SCOPED_TRACE(std::string(editor ? "the start" : "the import") + ", held in open " +
                         std::to_string(nth));
            fs::remove_all(state.path() + "/hofedit");
            for (const char* name : {"HALLFAME", "HALLFAME.moved", "HALLFAME.BAK"})
                fs::remove(dir.file(name));
            useSample();
            const std::string document = threePilots;
            testing_support::writeBytes(dir.file("d.json"), {document.begin(), document.end()});
            testing_support::writeBytes(secret, secretBytes);
            chmod(secret.c_str(), 0600);
            const std::string hold = fault("open", "HALLFAME", nth, "hold:" + held);
            std::atomic<bool> ended{false};
            std::thread import;
            if (editor)
                startEditor(hold);
            else
                import = std::thread([&] {
                    run("--import d.json", hold);
            ended = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended && !fs::exists(held) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (fs::exists(held)) {
            fs::rename(dir.file("HALLFAME"), dir.file("HALLFAME.moved"));
            fs::create_symlink(secret, dir.file("HALLFAME"));
            fs::remove(held);
        }
        if (editor) {
            // The browse screen or the report: either ends with a key or two.
            for (int attempt = 0;
                 attempt < 40 && !session->waitFor("exit-status=", std::chrono::milliseconds(250));
                 ++attempt)
                session->keys({attempt % 2 == 0 ? "Escape" : "q"});
            EXPECT_TRUE(session->waitFor("exit-status=")) << session->screenText();
            session.reset();
        } else {
            import.join();
        }
        EXPECT_EQ(testing_support::readBytes(secret), secretBytes);
        for (const auto& version : versionsUnder(state.path()))
            EXPECT_NE(version, secretBytes) << "kept as a version";
        if (fs::exists(dir.file("HALLFAME.BAK"))) {
            EXPECT_NE(testing_support::readBytes(dir.file("HALLFAME.BAK")), secretBytes);
        }
    }
}
}  // namespace

// The version kept after a save with F1 is of the file saved into: the file
// swapped for a link while the keep waits in its open is not read.
TEST_F(InterruptedWritesTest, ASavesVersionIsOfTheFileSavedInto) {
    const testing_support::TempDir elsewhere;
    const std::string secret = elsewhere.file("secret");
    const std::vector<uint8_t> secretBytes(258, 'S');
    testing_support::writeBytes(secret, secretBytes);
    chmod(secret.c_str(), 0600);
    useSample();
    const std::string held = dir.file("held");
    // The lock's, the start's version's, the backup's and the editor's opens come first.
    startEditor(fault("open", "HALLFAME", 5, "hold:" + held));
    ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    session->keys({"C-End"});
    session->type("Zed");
    session->keys({"F1"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(held) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(fs::exists(held)) << session->screenText();
    fs::rename(dir.file("HALLFAME"), dir.file("HALLFAME.moved"));
    fs::create_symlink(secret, dir.file("HALLFAME"));
    fs::remove(held);
    ASSERT_TRUE(session->waitFor("Pilot's Name....... Zed")) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(secret), secretBytes);
    for (const auto& version : versionsUnder(state.path()))
        EXPECT_NE(version, secretBytes) << "kept as a version";
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME.moved")),
              testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Zed", 1874250));
}

// A signal at any step of a restore's or an import's writes leaves none of
// their temporary files, in the game's folder or the history's, and the file
// whole: as it was, or as the command makes it.
TEST_F(InterruptedWritesTest, ASignalDuringARestoreOrAnImportLeavesNoTemporary) {
    struct Case {
        const char* command;
        const char* call;
        const char* path;
        const char* action;
    };
    const Case cases[] = {
        {"--restore 2", "openat", ".new-", "signal-after:15"},
        {"--restore 2", "write", ".new-", "signal:2"},
        {"--restore 2", "fsync", ".new-", "signal:1"},
        {"--restore 2", "renameat", ".new-", "signal:15"},
        {"--restore 2", "pwrite", "HALLFAME", "signal:15"},
        {"--import d.json", "openat", ".new-", "signal-after:15"},
        {"--import d.json", "write", ".new-", "signal:15"},
        {"--import d.json", "fsync", ".new-", "signal:1"},
        {"--import d.json", "write", ".hofedit-copy-", "signal:2"},
        {"--import d.json", "renameat", ".hofedit-copy-", "signal:15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.action + " at " + c.call + " " + c.path);
        fs::remove_all(state.path() + "/hofedit");
        useSample();
        importThreePilots();
        // Contents that no version holds, so that the command keeps one anew:
        // the restore puts the sample back, the import renames three pilots.
        const bool isImport = std::string(c.command).starts_with("--import");
        auto before = isImport ? e2e::sampleBytes() : imported;
        auto whole = isImport ? imported : e2e::sampleBytes();
        before.back() ^= 0x55;
        if (isImport) whole.back() ^= 0x55;
        testing_support::writeBytes(dir.file("HALLFAME"), before);
        const std::string action = c.action;
        const int signal = std::stoi(action.substr(action.find(':') + 1));
        EXPECT_EQ(run(c.command, fault(c.call, c.path, 1, action)), 128 + signal) << err;
        EXPECT_EQ(testing_support::temporariesUnder(dir.path()), std::vector<std::string>());
        EXPECT_EQ(testing_support::temporariesUnder(state.path()), std::vector<std::string>());
        const auto after = testing_support::readBytes(dir.file("HALLFAME"));
        EXPECT_TRUE(after == before || after == whole);
    }
}

// An import signalled, or failing, between its record writes: the file is
// never part new and part old.
TEST_F(InterruptedWritesTest, AnImportIsWholeOrNotAtAll) {
    struct Case {
        const char* name;
        int nth;  // of the record writes
        const char* action;
        int status;
        bool written;  // else the file is as it was
    };
    const Case cases[] = {
        {"SIGTERM before the first record", 1, "signal:15", 143, true},
        {"SIGTERM before the second record", 2, "signal:15", 143, true},
        {"SIGINT before the third record", 3, "signal:2", 130, true},
        {"the disk full at the second record", 2, "fail:28", 1, false},
        {"an I/O error at the third record", 3, "fail:5", 1, false},
    };
    useSample();
    importThreePilots();  // what a whole import makes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(state.path() + "/hofedit");
        useSample();
        EXPECT_EQ(run("--import d.json", fault("pwrite", "HALLFAME", c.nth, c.action)), c.status)
            << err;
        const auto after = testing_support::readBytes(dir.file("HALLFAME"));
        EXPECT_EQ(after, c.written ? imported : e2e::sampleBytes());
        if (!c.written) {
            EXPECT_NE(err.find("; nothing written"), std::string::npos) << err;
        }
        // What the file holds is the newest version: the one after the import, or before it.
        const auto versions = versionsUnder(state.path());
        EXPECT_NE(std::find(versions.begin(), versions.end(), after), versions.end());
    }
}

// A crash signal while the start's worker writes the version or the backup:
// the handler on the main thread removes the worker's temporary file too.
TEST_F(InterruptedWritesTest, ACrashSignalDuringTheStartsWritesLeavesNoTemporary) {
    struct Case {
        const char* call;
        const char* path;
        const char* action;
    };
    const Case cases[] = {
        {"openat", ".new-", "signal-after:3"},   {"write", ".new-", "signal:3"},
        {"fsync", ".new-", "signal:11"},         {"openat", ".hofedit-copy-", "signal-after:11"},
        {"write", ".hofedit-copy-", "signal:3"}, {"fsync", ".hofedit-copy-", "signal:11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " at " + c.call + " " + c.path);
        fs::remove_all(state.path() + "/hofedit");
        useSample();
        startEditor(fault(c.call, c.path, 1, c.action));
        ASSERT_TRUE(session->waitFor("exit-status=")) << session->screenText();
        // Ended by the signal, not by a key.
        EXPECT_EQ(session->screenText().find("exit-status=0"), std::string::npos)
            << session->screenText();
        session.reset();
        EXPECT_EQ(testing_support::temporariesUnder(dir.path()), std::vector<std::string>());
        EXPECT_EQ(testing_support::temporariesUnder(state.path()), std::vector<std::string>());
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    }
}

// SIGKILL between the records cannot be held: the file is then part new, and
// --history says so, naming the version before the import, until a restore
// (or a later import) has written the file whole.
TEST_F(InterruptedWritesTest, AnImportKilledPartWayIsToldByTheHistory) {
    useSample();
    const std::string document = threePilots;
    testing_support::writeBytes(dir.file("d.json"), {document.begin(), document.end()});
    EXPECT_EQ(run("--import d.json", fault("pwrite", "HALLFAME", 2, "signal:9")), 137) << err;
    const auto torn = testing_support::readBytes(dir.file("HALLFAME"));
    EXPECT_NE(torn, e2e::sampleBytes());
    ASSERT_EQ(run("--history"), 0) << err;
    EXPECT_NE(out.find(" did not finish: the file may hold some of its pilots and not the others; "
                       "version 1 is the file before it.)\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(run("--restore 1"), 0) << err;
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    ASSERT_EQ(run("--history"), 0) << err;
    EXPECT_EQ(out.find("did not finish"), std::string::npos) << out;
}

}  // namespace
