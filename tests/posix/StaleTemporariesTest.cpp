/*
 * Checks which leftover temporaries a sweep of a folder removes. The first test puts the decision
 * itself, isStaleTemporary, to names, file types and ages; the other two run
 * removeStaleTemporaries on real folders and look at what is left. Ages are made by setting file
 * times back or by passing a later time, so no test has to wait. The sweep works on a folder
 * descriptor that the test opens and closes itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "posix/StaleTemporaries.h"
#include "posix/StaleTemporary.h"

namespace {

namespace fs = std::filesystem;

TEST(StaleTemporaryTest, OnlyOurNamingOnARegularFileOlderThanAMinute) {
    struct Case {
        const char* name;
        bool regularFile;
        // In seconds, and the limit itself is still young: 60 is kept, 61 goes.
        long long age;
        bool stale;
    };
    const Case cases[] = {
        {".hofedit-copy-123-456", true, 61, true},
        {".hofedit-copy-1-2", true, 3600L * 24 * 365, true},
        {".hofedit-copy-123-456", true, 60, false},  // a write in progress, perhaps
        {".hofedit-copy-123-456", true, 0, false},
        {".hofedit-copy-123-456", false, 120, false},  // a link, a folder, a pipe
        {".hofedit-copy-x-1", true, 120, false},
        {".hofedit-copy-1-x", true, 120, false},
        {".hofedit-copy-12", true, 120, false},
        {".hofedit-copy-1-", true, 120, false},
        {".hofedit-copy--1", true, 120, false},
        {".hofedit-copy-1-2-3", true, 120, false},
        {".hofedit-copy-1-2.tmp", true, 120, false},
        {"hofedit-copy-1-2", true, 120, false},
        {".HOFEDIT-COPY-1-2", true, 120, false},
        {"x.hofedit-copy-1-2", true, 120, false},
        {"HALLFAME", true, 120, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posix::isStaleTemporary(c.name, posix::copyTemporaryPrefix, c.regularFile, c.age),
                  c.stale)
            << c.name << " " << c.regularFile << " " << c.age;
}

// Sets access and modification time back from now. AT_SYMLINK_NOFOLLOW ages a link itself and not
// its target, so a link that survives the sweep does so for being a link, not for being young. A
// failed ASSERT_EQ leaves only this helper; the calling test goes on.
void age(const std::string& path, int seconds) {
    const timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// In a real folder: only our stale files go; a link is neither followed nor
// removed, and what it leads to stays as it was.
TEST(StaleTemporaryTest, TheSweepRemovesOnlyStaleFilesOfOurs) {
    testing_support::TempDir dir, elsewhere;
    const auto plant = [&](const std::string& name, int seconds) {
        testing_support::writeBytes(dir.file(name), {1, 2, 3});
        age(dir.file(name), seconds);
    };
    plant(".hofedit-copy-123-456", 120);  // left by a run long gone
    plant(".hofedit-copy-7-8", 3600 * 24);
    plant(".hofedit-copy-9-10", 5);  // another run's copy in progress
    plant(".hofedit-copy-x-1", 120);
    plant(".hofedit-copy-11", 120);
    plant("hofedit-copy-1-2", 120);
    plant(".new-1-2", 120);  // the history's naming, not the copy's
    plant("HALLFAME", 120);
    testing_support::writeBytes(elsewhere.file("secret"), {4});
    // A sweep that followed the link would find an old regular file behind a matching name, so the
    // target must be aged for this case to prove anything.
    age(elsewhere.file("secret"), 120);
    fs::create_symlink(elsewhere.file("secret"), dir.file(".hofedit-copy-3-4"));
    age(dir.file(".hofedit-copy-3-4"), 120);
    fs::create_directory(dir.file(".hofedit-copy-5-6"));
    age(dir.file(".hofedit-copy-5-6"), 120);
    // Opening a FIFO for plain reading waits for a writer, so a sweep that did so would hang here.
    ASSERT_EQ(mkfifo(dir.file(".hofedit-copy-13-14").c_str(), 0600), 0);
    age(dir.file(".hofedit-copy-13-14"), 120);

    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    posix::removeStaleTemporaries(folder, posix::copyTemporaryPrefix);
    close(folder);
    // The names stand in byte order, which puts -11 and -13-14 before -3-4. Of what was planted,
    // only -123-456 and -7-8 are gone.
    EXPECT_EQ(
        testing_support::namesIn(dir.path()),
        (std::vector<std::string>{".hofedit-copy-11", ".hofedit-copy-13-14", ".hofedit-copy-3-4",
                                  ".hofedit-copy-5-6", ".hofedit-copy-9-10", ".hofedit-copy-x-1",
                                  ".new-1-2", "HALLFAME", "hofedit-copy-1-2"}));
    EXPECT_EQ(testing_support::readBytes(elsewhere.file("secret")), std::vector<uint8_t>{4});
}

// The age is told against the time given: what is a minute old then goes.
TEST(StaleTemporaryTest, TheSweepJudgesTheAgeAgainstTheTimeGiven) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file(".hofedit-copy-1-2"), {1});
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The file has just been written: judged 30 seconds ahead it is under a minute old and stays,
    // judged 120 ahead it goes, with room to spare for a slow test.
    posix::removeStaleTemporaries(folder, posix::copyTemporaryPrefix, time(nullptr) + 30);
    EXPECT_TRUE(fs::exists(dir.file(".hofedit-copy-1-2")));
    posix::removeStaleTemporaries(folder, posix::copyTemporaryPrefix, time(nullptr) + 120);
    EXPECT_FALSE(fs::exists(dir.file(".hofedit-copy-1-2")));
    close(folder);
}

}  // namespace
