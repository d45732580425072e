// What a run killed outright (SIGKILL: no handler runs) left beside the hall
// of fame goes at the next run's backup, and only that: another run's copy in
// progress and every name that merely looks like ours stay.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CallFault.h"
#include "EndToEnd.h"
#include "LeftTemporaries.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using e2e::EndToEndTest;
using e2e::fault;

void age(const std::string& path, int seconds) {
    const timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class LeftTemporariesTest : public EndToEndTest {
  protected:
    // The import or the start, killed by the fault given; its exit status.
    int runKilled(bool start, const std::string& fault) {
        // The start on a terminal of its own (script's), as the one it leaves
        // in raw mode and non-blocking would end the shell of a tmux session.
        if (start) return e2e::runBinary(dir.path(), "/dev/null", out, err, fault + "script -qefc");
        return e2e::runBinary(dir.path(), "--import d.json", out, err, fault);
    }
    // The import or the start and a key that ends it; its exit status.
    int runWhole(bool start) {
        if (!start) return e2e::runBinary(dir.path(), "--import d.json", out, err);
        startEditor();
        int status = -1;
        if (session->waitFor("SPACEBAR - Next Pilot")) {
            session->keys({"Escape"});
            if (waitForExit(0)) status = 0;
        }
        err = session->screenText();
        session.reset();
        fs::remove(dir.file("err.txt"));  // the editor's standard error, from startEditor
        return status;
    }

    std::string out, err;
    testing_support::TempDir elsewhere;
};

TEST_F(LeftTemporariesTest, AKilledCopysTemporaryGoesAtTheNextBackupAndNothingElse) {
    struct Case {
        const char* name;
        bool killedStart;  // else the import is killed
        bool nextStart;    // else the next run is an import
    };
    const Case cases[] = {
        {"the start killed, then an import", true, false},
        {"an import killed, then the editor's start", false, true},
        {"the start killed, then the start", true, true},
    };
    const std::string secret = elsewhere.file("secret");
    const std::string document = R"([{"number": 1, "name": "Ada Quill"}])";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : testing_support::namesIn(dir.path()))
            fs::remove_all(dir.file(name));
        useSample();
        testing_support::writeBytes(dir.file("d.json"), {document.begin(), document.end()});
        ASSERT_EQ(runKilled(c.killedStart, fault("write", ".hofedit-copy-", 1, "signal:9")), 137)
            << err;
        const auto left = testing_support::temporariesUnder(dir.path());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
        age(left[0], 120);
        // Another run's copy, a moment old, and look-alikes that are not ours.
        const auto plant = [&](const std::string& name, int seconds) {
            testing_support::writeBytes(dir.file(name), {1, 2, 3});
            age(dir.file(name), seconds);
        };
        plant(".hofedit-copy-9-10", 5);
        plant(".hofedit-copy-x-1", 120);
        plant(".hofedit-copy-11", 120);
        plant("hofedit-copy-1-2", 120);
        testing_support::writeBytes(secret, {4});
        fs::create_symlink(secret, dir.file(".hofedit-copy-3-4"));
        age(dir.file(".hofedit-copy-3-4"), 120);
        fs::create_directory(dir.file(".hofedit-copy-5-6"));
        age(dir.file(".hofedit-copy-5-6"), 120);
        auto expected = testing_support::namesIn(dir.path());
        expected.erase(
            std::find(expected.begin(), expected.end(), fs::path(left[0]).filename().string()));
        expected.push_back("HALLFAME.BAK");
        std::sort(expected.begin(), expected.end());

        ASSERT_EQ(runWhole(c.nextStart), 0) << err;
        EXPECT_EQ(testing_support::namesIn(dir.path()), expected);
        EXPECT_EQ(testing_support::readBytes(secret), std::vector<uint8_t>{4});
    }
}

// A copy in progress is as young as its write until it is renamed, though the
// backup takes the times of a file written long ago: another run's sweep
// leaves it alone.
TEST_F(LeftTemporariesTest, ACopyInProgressIsYoungUntilRenamed) {
    useSample();
    age(dir.file("HALLFAME"), 3600);
    const std::string document = R"([{"number": 1, "name": "Ada Quill"}])";
    testing_support::writeBytes(dir.file("d.json"), {document.begin(), document.end()});
    const std::string held = elsewhere.file("held");
    std::thread import([&] {
        e2e::runBinary(dir.path(), "--import d.json", out, err,
                       fault("renameat", ".hofedit-copy-", 1, "hold:" + held));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(held) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto copies = testing_support::temporariesUnder(dir.path());
    struct stat status {};
    const bool found = copies.size() == 1 && lstat(copies[0].c_str(), &status) == 0;
    fs::remove(held);
    import.join();
    ASSERT_TRUE(found) << err;
    EXPECT_LT(time(nullptr) - status.st_mtime, 30);
    struct stat backup {};
    ASSERT_EQ(stat(dir.file("HALLFAME.BAK").c_str(), &backup), 0) << err;
    EXPECT_GE(time(nullptr) - backup.st_mtime, 3600);
}

}  // namespace
