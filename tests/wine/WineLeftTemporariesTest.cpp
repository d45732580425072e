// hofedit.exe under Wine: what a copy stopped outright (the task manager, a
// power cut) left beside the hall of fame goes at the next backup, and only
// that: another run's copy in progress and every look-alike stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"
#include "WineRun.h"

namespace {

namespace fs = std::filesystem;
constexpr uid_t nobody = 65534;

// A file of the user the program runs as, last written seconds ago.
void plant(const std::string& path, int seconds, mode_t mode = 0644) {
    testing_support::writeBytes(path, {1, 2, 3});
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(WineLeftTemporariesTest, AStoppedCopysTemporaryGoesAtTheNextBackupAndNothingElse) {
    const std::string document = R"([{"number": 1, "name": "Ada Quill"}])";
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "the editor's start" : "an import");
        testing_support::TempDir dir;
        ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
        plant(dir.file("HALLFAME"), 0);
        testing_support::writeBytes(dir.file("HALLFAME"),
                                    testing_support::readBytes(testing_support::sampleFile()));
        testing_support::writeBytes(dir.file("d.json"), {document.begin(), document.end()});
        // Left by runs long gone: one stopped in its write, one once it took
        // a read-only file's attributes.
        plant(dir.file(".hofedit-copy-4242-1234567"), 120);
        plant(dir.file(".hofedit-copy-7-8"), 3600, 0444);
        plant(dir.file(".hofedit-copy-9-10"), 5);  // another run's copy in progress
        plant(dir.file(".hofedit-copy-x-1"), 120);
        plant(dir.file(".hofedit-copy-11"), 120);
        plant(dir.file("hofedit-copy-1-2"), 120);
        fs::create_directory(dir.file(".hofedit-copy-5-6"));
        // A link of that naming is no file of ours, and what it leads to stays.
        const testing_support::TempDir elsewhere;
        plant(elsewhere.file("secret"), 120);
        fs::create_symlink(elsewhere.file("secret"), dir.file(".hofedit-copy-3-4"));
        const timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
        utimensat(AT_FDCWD, dir.file(".hofedit-copy-3-4").c_str(), old, AT_SYMLINK_NOFOLLOW);
        auto expected = testing_support::namesIn(dir.path());
        for (const char* gone : {".hofedit-copy-4242-1234567", ".hofedit-copy-7-8"})
            expected.erase(std::find(expected.begin(), expected.end(), gone));
        expected.push_back("HALLFAME.BAK");
        std::sort(expected.begin(), expected.end());

        if (start) {
            const std::string run = wine::command(wine::exe);
            ASSERT_FALSE(run.empty());
            testing_support::TmuxSession session(dir.path());
            session.command(run + " --sound=off 2>/dev/null; echo \"exit-status=$?\"");
            ASSERT_TRUE(session.waitFor("SPACEBAR - Next Pilot")) << session.screenText();
            session.keys({"Escape"});
            ASSERT_TRUE(session.waitFor("exit-status=0")) << session.screenText();
        } else {
            std::string out, err;
            ASSERT_EQ(wine::runExe(dir.path(), "--import d.json", out, err), 0) << err;
        }
        EXPECT_EQ(testing_support::namesIn(dir.path()), expected);
        EXPECT_EQ(testing_support::readBytes(elsewhere.file("secret")),
                  (std::vector<uint8_t>{1, 2, 3}));
    }
}

}  // namespace
