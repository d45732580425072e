/*
 * Checks that dos::openRegularFile opens regular files only, tries the accesses it is given in
 * order, and reports the result as an outcome with errno, descriptor and access. The first test
 * uses real entries of several kinds and the system's calls. The second swaps in RefusingCalls,
 * which fails chosen accesses and notes the attempts, so the order of tries can be compared. The
 * same class supplies a fixed lock holder for the last test, which goes through dos::FileLock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TempDir.h"
#include "dos/FileLock.h"
#include "dos/RegularFile.h"

namespace {

using Outcome = dos::RegularFile::Outcome;
using Access = dos::FileCalls::Access;

// What is under the name decides; a link is followed to what it leads to.
TEST(RegularFileTest, OpensOnlyARegularFileAndFollowsALinkToIt) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("FILE"), {1, 2, 3});
    ASSERT_EQ(symlink("FILE", dir.file("LINK").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("FIFO").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file("DIR").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("DEVICE").c_str()), 0);
    ASSERT_EQ(symlink("NOWHERE", dir.file("DANGLING").c_str()), 0);
    const struct {
        const char* name;
        Outcome outcome;
        int error;
    } cases[] = {
        {"FILE", Outcome::opened, 0},
        {"LINK", Outcome::opened, 0},
        {"FIFO", Outcome::notRegular, 0},
        {"DIR", Outcome::notRegular, 0},
        {"DEVICE", Outcome::notRegular, 0},
        {"DANGLING", Outcome::cannotCheck, ENOENT},
        {"MISSING", Outcome::cannotCheck, ENOENT},
    };
    // FILE's own identity, to compare with: LINK has to report this inode, not the one of the link
    // itself.
    struct stat real {};
    ASSERT_EQ(stat(dir.file("FILE").c_str(), &real), 0);
    for (const auto& c : cases) {
        // None of these blocks: a FIFO without a writer, a device, a directory.
        const dos::RegularFile file =
            dos::openRegularFile(dos::FileCalls::system(), dir.file(c.name), {Access::readOnly});
        EXPECT_EQ(file.outcome, c.outcome) << c.name;
        EXPECT_EQ(file.error, c.error) << c.name;
        EXPECT_EQ(file.fd >= 0, c.outcome == Outcome::opened) << c.name;
        // A refused entry has no descriptor, so there is nothing to read or close.
        if (file.fd < 0) continue;
        EXPECT_EQ(file.checked.st_ino, real.st_ino) << c.name;
        std::string bytes;
        // Two of the file's three bytes are asked for, which tests the limit as well as the
        // content.
        EXPECT_TRUE(dos::readFromStart(dos::FileCalls::system(), file.fd, 2, bytes));
        EXPECT_EQ(bytes, std::string("\1\2")) << c.name;
        // The descriptor is left to the caller to close.
        close(file.fd);
    }
    // Same device but an inode one higher: the file exists and is regular, yet it is not the one
    // expected, so it is refused and no descriptor is handed out.
    const dos::RegularFile other =
        dos::openRegularFile(dos::FileCalls::system(), dir.file("FILE"), {Access::readOnly},
                             dos::FileIdentity{real.st_dev, real.st_ino + 1});
    EXPECT_EQ(other.outcome, Outcome::notExpected);
    EXPECT_LT(other.fd, 0);
}

// File calls that refuse the accesses named, with errno as given.
class RefusingCalls final : public dos::FileCalls {
  public:
    RefusingCalls(std::vector<Access> refused, int error) : refused_(refused), error_(error) {}
    int reopen(int checked, const char* path, Access access) override {
        // Noted before the refusal, so tried also holds the accesses that failed, in the order
        // they came.
        tried.push_back(access);
        for (const Access refused : refused_)
            if (refused == access) {
                // The code is set by hand because no system call is made; an access that is not
                // listed goes on to the real reopen.
                errno = error_;
                return -1;
            }
        return FileCalls::reopen(checked, path, access);
    }
    long lockHolder(const char*) override { return 4242; }
    std::vector<Access> tried;

  private:
    std::vector<Access> refused_;
    int error_;
};

// An access refused moves on to the next; any other failure ends the tries.
TEST(RegularFileTest, TriesTheNextAccessOnlyWhereAccessWasRefused) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("FILE"), {1});
    // Read-write and write-only are made to fail in each row. EACCES and EROFS therefore lead
    // through three tries to read-only, which opens; EIO stops after the first.
    const struct {
        int error;
        Outcome outcome;
        std::vector<Access> tried;
    } cases[] = {
        {EACCES, Outcome::opened, {Access::readWrite, Access::writeOnly, Access::readOnly}},
        {EROFS, Outcome::opened, {Access::readWrite, Access::writeOnly, Access::readOnly}},
        {EIO, Outcome::cannotOpen, {Access::readWrite}},
    };
    for (const auto& c : cases) {
        RefusingCalls calls({Access::readWrite, Access::writeOnly}, c.error);
        const dos::RegularFile file = dos::openRegularFile(
            calls, dir.file("FILE"), {Access::readWrite, Access::writeOnly, Access::readOnly});
        EXPECT_EQ(file.outcome, c.outcome) << c.error;
        EXPECT_EQ(calls.tried, c.tried) << c.error;
        // firstError keeps the first refusal even when a later access opened the file, while
        // access is the last one tried.
        EXPECT_EQ(file.firstError, c.error);
        EXPECT_EQ(file.access, c.tried.back());
        if (file.fd >= 0) close(file.fd);
    }
}

// The process named in a refusal is the seam's answer.
TEST(RegularFileTest, TheLockHolderComesThroughTheFileCalls) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("FILE"), {1});
    // Refuses nothing; it is here for its lockHolder.
    RefusingCalls calls({}, 0);
    dos::FileLock lock(calls);
    EXPECT_EQ(lock.holder(dir.file("FILE")), 4242);
}

}  // namespace
