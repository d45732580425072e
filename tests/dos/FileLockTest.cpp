/*
 * Checks dos::FileLock on real files in a temporary directory: which kinds of file it takes, and
 * that a second lock is turned away until the first is released, within one process and across a
 * fork.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "TempDir.h"
#include "dos/FileLock.h"

namespace {

using Outcome = dos::FileLock::Outcome;

TEST(FileLockTest, OneHolderAtATimeAndNothingButARegularFile) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("HALLFAME"), {1, 2, 3});
    ASSERT_EQ(mkfifo(dir.file("FIFO").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("DIR").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("DEVICE").c_str()), 0);
    // None of these blocks: a FIFO without a writer, a device, a directory.
    const struct {
        const char* name;
        Outcome outcome;
    } cases[] = {
        {"HALLFAME", Outcome::taken},  {"FIFO", Outcome::notTaken},    {"DIR", Outcome::notTaken},
        {"DEVICE", Outcome::notTaken}, {"MISSING", Outcome::notTaken},
    };
    // Each lock lives for one round, so the one taken on HALLFAME must be gone before the same
    // file is locked again below.
    for (const auto& c : cases) {
        dos::FileLock lock;
        EXPECT_EQ(lock.takeExclusive(dir.file(c.name)), c.outcome) << c.name;
        EXPECT_EQ(lock.held(), c.outcome == Outcome::taken) << c.name;
    }

    dos::FileLock first, second;
    ASSERT_EQ(first.takeExclusive(dir.file("HALLFAME")), Outcome::taken);
    EXPECT_EQ(second.takeExclusive(dir.file("HALLFAME")), Outcome::heldElsewhere);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_EQ(second.takeExclusive(dir.file("HALLFAME")), Outcome::taken);
    // In another process too: flock's locks belong to the open file, not the process.
    const pid_t child = fork();
    // The child answers through its exit status and leaves by _exit; returning would run the rest
    // of the test program a second time.
    if (child == 0) {
        dos::FileLock other;
        _exit(other.takeExclusive(dir.file("HALLFAME")) == Outcome::heldElsewhere ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
