// The backup copy in two steps: what is copied, and where it goes, are
// settled when the copy is prepared, whatever happens before it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "TempDir.h"
#include "dos/CopyFile.h"

namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

TEST(CopyFileTest, APreparedCopyIsOfTheFileFoundAndLandsWhereItWasNamed) {
    TempDir game;
    TempDir elsewhere;
    const std::vector<uint8_t> found{1, 2, 3};
    writeBytes(game.file("HALLFAME"), found);
    std::function<bool()> copy;
    {
        testing_support::ScopedChdir in(game.path());
        copy = dos::copyFileReplacingLater("HALLFAME", "HALLFAME.BAK");
        // Replaced under its name before the copy runs: the copy is still of the one found.
        writeBytes(game.file("OTHER"), {9, 9});
        ASSERT_EQ(std::rename("OTHER", "HALLFAME"), 0);
    }
    testing_support::ScopedChdir away(elsewhere.path());
    ASSERT_TRUE(copy());
    EXPECT_EQ(readBytes(game.file("HALLFAME.BAK")), found);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("HALLFAME.BAK")));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));

    // Nothing to copy: the step says so, and leaves nothing behind.
    const auto missing = dos::copyFileReplacingLater(game.file("NONE"), game.file("NONE.BAK"));
    EXPECT_FALSE(missing());
    EXPECT_FALSE(std::filesystem::exists(game.file("NONE.BAK")));
}

// The target named when the step runs, from the directory it was made in:
// the name's search (which may read a crowded folder) waits for the step.
TEST(CopyFileTest, ATargetNamedWhenTheStepRunsIsNamedInTheFoldersStateThen) {
    TempDir game;
    TempDir elsewhere;
    writeBytes(game.file("HALLFAME"), {1, 2, 3});
    std::vector<std::string> asked;
    std::function<bool()> copy;
    {
        testing_support::ScopedChdir in(game.path());
        copy = dos::copyFileReplacingLater("HALLFAME", [&](const std::string& directory) {
            asked.push_back(directory);
            return directory + "/" +
                   (std::filesystem::exists(directory + "/later.bak") ? "later.bak"
                                                                      : "HALLFAME.BAK");
        });
    }
    EXPECT_TRUE(asked.empty());
    writeBytes(game.file("later.bak"), {9});
    testing_support::ScopedChdir away(elsewhere.path());
    ASSERT_TRUE(copy());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::filesystem::path(asked[0]), std::filesystem::canonical(game.path()));
    EXPECT_EQ(readBytes(game.file("later.bak")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(game.file("HALLFAME.BAK")));
}

}  // namespace
