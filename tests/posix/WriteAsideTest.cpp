#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "posix/WriteAside.h"
#include "posix/WriteFully.h"

namespace {

std::string contentsOf(const std::string& path) {
    const auto bytes = testing_support::readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Whole or not at all, in the folder given, over a link rather than through it.
TEST(WriteAsideTest, ReplacesTheNameWholeOrLeavesItAsItWas) {
    testing_support::TempDir dir, elsewhere;
    testing_support::writeBytes(elsewhere.file("target"), {'o', 'l', 'd'});
    ASSERT_EQ(symlink(elsewhere.file("target").c_str(), dir.file("NAME").c_str()), 0);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto write = [](std::string text) {
        return [text](int fd) { return posix::writeFully(fd, text); };
    };

    // A fill that fails: its errno, and nothing changed or left behind.
    EXPECT_EQ(posix::writeAside(folder, ".new-", "NAME",
                                [](int) {
                                    errno = ENOSPC;
                                    return false;
                                }),
              ENOSPC);
    EXPECT_EQ(testing_support::namesIn(dir.path()), std::vector<std::string>{"NAME"});
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("NAME")));

    EXPECT_EQ(posix::writeAside(folder, ".new-", "NAME", write("new")), 0);
    EXPECT_EQ(testing_support::namesIn(dir.path()), std::vector<std::string>{"NAME"});
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("NAME")));
    EXPECT_EQ(contentsOf(dir.file("NAME")), "new");
    EXPECT_EQ(contentsOf(elsewhere.file("target")), "old");

    // A rename that cannot be made (a folder in the way): its errno, no temporary left.
    ASSERT_EQ(mkdir(dir.file("FOLDER").c_str(), 0755), 0);
    testing_support::writeBytes(dir.file("FOLDER/inside"), {1});
    EXPECT_EQ(posix::writeAside(folder, ".new-", "FOLDER", write("x")), EISDIR);
    EXPECT_EQ(testing_support::namesIn(dir.path()), (std::vector<std::string>{"FOLDER", "NAME"}));
    close(folder);
}

}  // namespace
