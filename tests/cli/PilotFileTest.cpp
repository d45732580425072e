// The commands reach HALLFAME through the file calls the editor uses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HallOfFameFixture.h"
#include "TempDir.h"
#include "cli/Failure.h"
#include "cli/PilotFile.h"

namespace {

// The system's calls, noting the paths checked, with the reads and the lock
// failing as a test says.
class NotingCalls final : public dos::FileCalls {
  public:
    // Notes the path and then makes the real call, so the file is still opened and checked.
    int openForCheck(const char* path) override {
        checked.push_back(path);
        return FileCalls::openForCheck(path);
    }
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
        // Zero lets the read through to the file; any other value becomes errno beside a result of
        // -1, the way a failing pread reports.
        if (readError != 0) {
            errno = readError;
            return -1;
        }
        return FileCalls::pread(fd, buffer, count, offset);
    }
    // Answers as if another process held the lock, so the test needs no second process.
    int lockExclusive(int) override {
        errno = EWOULDBLOCK;
        return -1;
    }
    long lockHolder(const char*) override { return 4242; }

    std::vector<std::string> checked;
    int readError = 0;
};

// Gives the text of the command's cli::Failure, or a marker when it returns normally, so that one
// EXPECT_EQ checks both the throw and its words. Other exceptions pass through.
std::string failureOf(const std::function<void()>& command) {
    try {
        command();
    } catch (const cli::Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

// No games directory is made: the file lies in the current directory, and "games" only prefixes
// the name in messages. Hence the path checked is hallfame while the failure speaks of
// games/hallfame.
TEST(PilotFileTest, TheRecordsAreReadThroughTheFileCalls) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("hallfame"), cli_test::fixtureBytes());
    const testing_support::ScopedChdir inside(dir.path());
    cli::HallOfFameContents contents = cli::findHallOfFameFile("games");
    NotingCalls calls;
    cli::readRecords(contents, calls);
    EXPECT_EQ(calls.checked, std::vector<std::string>{"hallfame"});
    EXPECT_EQ(std::string(contents.records[1].name.begin(), contents.records[1].name.end()),
              "ABCDEFGHIJKLMNOPQRSTUV");

    // Set only after a read has succeeded, so the same contents and calls now differ in nothing
    // but the error.
    calls.readError = EIO;
    EXPECT_EQ(failureOf([&] { cli::readRecords(contents, calls); }),
              "cannot read 'games/hallfame': " + std::string(std::strerror(EIO)));
}

TEST(PilotFileTest, TheLockHoldersProcessComesThroughTheFileCalls) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("HALLFAME"), cli_test::fixtureBytes());
    const testing_support::ScopedChdir inside(dir.path());
    const cli::HallOfFameContents contents = cli::findHallOfFameFile("");
    NotingCalls calls;
    dos::FileLock lock(calls);
    // The refusal comes from lockExclusive and the number from lockHolder above; an empty
    // directory leaves the file name without a prefix.
    EXPECT_EQ(failureOf([&] { cli::lockForWriting(lock, contents); }),
              "'HALLFAME' is locked by another hofedit (process 4242); nothing written");
}

}  // namespace
