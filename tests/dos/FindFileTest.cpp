/*
 * Runs dos::FileFinder against real files in temporary directories and checks the DOS-style
 * answers: error code, name, attribute and order. The local find() wraps one FindFile call and
 * returns what the call left in its arguments as a Search. The finder itself carries the search
 * from one call to the next, so a find next has to use the finder that made the find first. name
 * holds the DOS spelling in capitals, while foundPath() gives the name as it stands on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "dos/FindFile.h"

using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

// Starting values that show whether a call wrote anything: 13 blanks in name are still there after
// a failed search, and error begins at -1, which is none of the codes expected below.
struct Search {
    int16_t attribute = 63;
    std::string name = std::string(13, ' ');
    int16_t error = -1;
};

Search find(dos::FileFinder& finder, const std::string& specText,
            int16_t mode = dos::FileFinder::findFirst, int16_t mask = 63) {
    Search search;
    // Goes in as the mask of entries admitted and comes back as the attribute of the entry found.
    search.attribute = mask;
    // The spec carries its terminating NUL inside the string, counted in its length.
    std::string spec = specText + '\0';
    finder.FindFile(spec, search.attribute, search.name, mode, search.error);
    return search;
}

TEST(FindFileTest, MatchesWithoutRegardToCaseAndReportsTheDosName) {
    TempDir dir;
    writeBytes(dir.file("hallFame"), {1});
    dos::FileFinder finder;
    const Search found = find(finder, dir.path() + "/HALLFAME");
    EXPECT_EQ(found.error, 0);
    // The length is given because the literal holds a NUL, which would otherwise end the string
    // early: 8 letters and the NUL make 9.
    EXPECT_EQ(found.name.substr(0, 9), std::string("HALLFAME\0", 9));
    // 13 is room for 8 letters, a dot, 3 letters of extension and the NUL; the shorter name does
    // not shrink the string.
    EXPECT_EQ(found.name.size(), 13u);
    EXPECT_EQ(found.attribute, 0x20);  // a plain archived file, in place of the mask
    EXPECT_EQ(finder.foundPath(), dir.file("hallFame"));
}

TEST(FindFileTest, FailuresLeaveNameAndAttributeAlone) {
    TempDir dir;
    writeBytes(dir.file("HALLFAME.DAT"), {1});
    writeBytes(dir.file("HALLFAME.BAK"), {1});
    dos::FileFinder finder;
    const struct {
        std::string spec;
        int16_t mode;
        int16_t error;
    } cases[] = {
        {dir.path() + "/HALLFAME", 1, 258},          // names with an extension do not match
        {dir.path() + "/nowhere/HALLFAME", 1, 259},  // path not found
        {dir.path() + "/HALLFAME", 0, 257},          // no search at all
        {dir.path() + "/HALLFAME", 3, 257},
    };
    for (const auto& c : cases) {
        const Search failed = find(finder, c.spec, c.mode);
        EXPECT_EQ(failed.error, c.error) << c.spec << " mode " << c.mode;
        EXPECT_EQ(failed.name, std::string(13, ' '));
        EXPECT_EQ(failed.attribute, 63);
    }
}

TEST(FindFileTest, WildcardsAndFindNext) {
    TempDir dir;
    writeBytes(dir.file("HALLFAME.DAT"), {1});
    writeBytes(dir.file("hallfame.bak"), {1});
    writeBytes(dir.file("other"), {1});
    writeBytes(dir.file("a-very-long-name.text"), {1});  // not an 8.3 name: DOS would not see it
    dos::FileFinder finder;
    Search first = find(finder, dir.path() + "/HALLFAME.*");
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.name.substr(0, 13), std::string("HALLFAME.DAT\0", 13));
    // The empty spec is enough, since the search goes on from the finder's state. hallfame.bak
    // comes after HALLFAME.DAT although B sorts before D, because the names on disk are compared
    // by bytes and 'H' (0x48) is below 'h' (0x68).
    Search second = find(finder, "", dos::FileFinder::findNext);
    ASSERT_EQ(second.error, 0);
    EXPECT_EQ(second.name.substr(0, 13), std::string("HALLFAME.BAK\0", 13));
    // A search that runs out ends with 274, unlike the 258 of a find first that matches nothing.
    EXPECT_EQ(find(finder, "", dos::FileFinder::findNext).error, 274);
    // A find first starts afresh on a finder whose last search had run out.
    EXPECT_EQ(find(finder, dir.path() + "/?THER").error, 0);
    EXPECT_EQ(find(finder, dir.path() + "/*.TEXT").error, 258);
}

// 63 is 0x3F and includes 0x10, the DOS directory bit; 0x27 lacks it, so the directory is passed
// over and nothing is left to find.
TEST(FindFileTest, DirectoriesOnlyWhenTheMaskAdmitsThem) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    dos::FileFinder finder;
    const Search withDirectories = find(finder, dir.path() + "/HALLFAME", 1, 63);
    EXPECT_EQ(withDirectories.error, 0);
    EXPECT_EQ(withDirectories.attribute, 0x10);
    EXPECT_EQ(find(finder, dir.path() + "/HALLFAME", 1, 0x27).error, 258);
}

// Of the names that match, find first reports the first in byte order and
// find next the rest in that order, whichever way the search finds them; the
// attribute mask passes over an entry without changing the order.
TEST(FindFileTest, NamesThatMatchComeInTheOrderOfTheirBytes) {
    // Files and directories differ so that the mask can matter: with 0x27 the directory
    // HALLFAME.BAK is skipped and hallfame.bak found, with 63 both come, capitals first. A
    // dangling link is passed over as well, though its name matches and would sort first.
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> directories;
        std::vector<std::string> danglingLinks;
        std::string spec;
        int16_t mask;
        std::vector<std::string> found;
    } cases[] = {
        {{"hallfame", "HALLFAME", "HallFame", "HALLFAME.BAK"},
         {},
         {},
         "HALLFAME",
         63,
         {"HALLFAME", "HallFame", "hallfame"}},
        {{"hallfame", "HallFame", "hALLFAME"},
         {},
         {},
         "HALLFAME",
         63,
         {"HallFame", "hALLFAME", "hallfame"}},
        {{"hallfame", "HALLFAME"}, {}, {}, "hallfame", 63, {"HALLFAME", "hallfame"}},
        {{"hallfame", "HALLFAME"}, {}, {}, "HALLFAME.", 63, {"HALLFAME", "hallfame"}},
        {{"hallfame.bak"}, {"HALLFAME.BAK"}, {}, "HALLFAME.BAK", 0x27, {"hallfame.bak"}},
        {{"hallfame.bak"},
         {"HALLFAME.BAK"},
         {},
         "HALLFAME.BAK",
         63,
         {"HALLFAME.BAK", "hallfame.bak"}},
        {{"Hallfame"}, {}, {"HALLFAME"}, "HALLFAME", 63, {"Hallfame"}},
        {{"HALLFAME.DAT", "hallfame.bak", "HALLFAME.BAK", "Hallfame", "hallfame.text"},
         {},
         {},
         "HALLFAME.*",
         63,
         {"HALLFAME.BAK", "HALLFAME.DAT", "Hallfame", "hallfame.bak"}},
        {{"HALLFAME.BAK", "hallfame.bak", "HALLFAME"},
         {},
         {},
         "HALLFAM?.BAK",
         63,
         {"HALLFAME.BAK", "hallfame.bak"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& name : c.files) writeBytes(dir.file(name), {1});
        for (const auto& name : c.directories) ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
        for (const auto& name : c.danglingLinks)
            ASSERT_EQ(symlink("nowhere", dir.file(name).c_str()), 0);
        dos::FileFinder finder;
        std::vector<std::string> found;
        // One find first, then find next until an error ends the loop. Which error it was is not
        // checked here, so a failed first search shows up as an empty list.
        for (Search search = find(finder, dir.path() + "/" + c.spec, 1, c.mask); search.error == 0;
             search = find(finder, "", dos::FileFinder::findNext)) {
            // Cuts off the directory and its slash. The DOS name would not do here, as it reads
            // the same for hallfame and HALLFAME.
            found.push_back(finder.foundPath().substr(dir.path().size() + 1));
        }
        EXPECT_EQ(found, c.found) << c.spec << " mask " << c.mask;
    }
}

}  // namespace
