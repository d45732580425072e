// The history store: version names, folder names, what is kept and dropped,
// and a history folder that someone else has filled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TempDir.h"
#include "history/GameHistory.h"
#include "history/PosixFolder.h"
#include "history/VersionStore.h"

namespace {

using history::Unavailable;
using history::VersionStore;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Each row is checked both ways: the time and digest must give the name, and the name must give
// both back. 1798173358123456 splits into 1798173358 whole seconds, which is 04:35:58 on 25
// December 2026, and the fraction 123456.
TEST(VersionNameTest, TellsTheTimeInUtcToTheMicrosecond) {
    const struct {
        // Signed, as times before 1970 have names too: -1000000 is one second before the epoch, so
        // 23:59:59 on the last day of 1969.
        int64_t microseconds;
        // Written as 16 lower-case hex digits, padded with zeros on the left: 42 becomes
        // 000000000000002a.
        uint64_t digest;
        std::string name;
    } cases[] = {
        {0, 0, "19700101T000000.000000Z-0000000000000000"},
        {1798173358123456, 0x0123456789abcdef, "20261225T043558.123456Z-0123456789abcdef"},
        {951868799999999, ~0ull, "20000229T235959.999999Z-ffffffffffffffff"},  // leap day
        {-1000000, 42, "19691231T235959.000000Z-000000000000002a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(history::versionName(c.microseconds, c.digest), c.name);
        const auto version = history::versionNamed(c.name);
        // ASSERT rather than EXPECT, since the next two lines dereference the optional.
        ASSERT_TRUE(version) << c.name;
        EXPECT_EQ(version->microseconds, c.microseconds) << c.name;
        EXPECT_EQ(version->digest, c.digest) << c.name;
    }
}

// Most of these are one slip away from a good name. Parsing has to be this strict because the
// store picks its versions out of a folder by name alone, and a file of another name is not its
// own to list or drop.
TEST(VersionNameTest, OtherNamesAreNoVersions) {
    for (const std::string name : {
             "",
             "20261225T043558.123456Z-0123456789abcde",    // a digit short
             "20261225T043558.123456Z-0123456789abcdef0",  // one too many
             "20261325T043558.123456Z-0123456789abcdef",   // month 13
             "20260230T043558.123456Z-0123456789abcdef",   // 30 February
             "20261225T243558.123456Z-0123456789abcdef",   // hour 24
             "20261225T046058.123456Z-0123456789abcdef",   // minute 60
             "20261225T043558.123456Z-0123456789ABCDEF",   // capitals
             "20261225T043558.12345xZ-0123456789abcdef",
             "20261225 043558.123456Z-0123456789abcdef",
             "+2026122T043558.123456Z-0123456789abcdef",
             ".new-123-456",
         })
        EXPECT_FALSE(history::versionNamed(name)) << name;
}

// A slash becomes "-", so a "-" in the path itself has to be escaped as %2D; otherwise the first
// two directories here would share one folder and mix their histories. The "%" is escaped for the
// same reason: "/a%2Db" and "/a-b" would otherwise meet in one name.
TEST(FolderNameTest, ReadableAndDistinctForEveryDirectory) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/ana/games/skyreach", "home-ana-games-skyreach"},
        {"/home/ana/games-skyreach", "home-ana-games%2Dskyreach"},
        {"/", "-"},
        {"/.hidden/x", "%2Ehidden-x"},  // never "." or ".." nor a hidden name
        {"/a%2Db", "a%252Db"},
        {"/tab\there/new\nline", "tab%09here-new%0Aline"},
        {"/back\\slash/~tilde", "back%5Cslash-%7Etilde"},
        {"/spiele/Ärger", "spiele-Ärger"},
    };
    for (const auto& [directory, name] : cases)
        EXPECT_EQ(history::folderNameFor(directory), name) << directory;

    // A very long path: a name of bounded length, still distinct by its end.
    const std::string deep = "/" + std::string(300, 'x') + "/";
    // The two paths agree in their first 302 characters, far more than the name has room for, so
    // simply cutting them short would give the same name twice.
    const std::string one = history::folderNameFor(deep + "one"),
                      two = history::folderNameFor(deep + "two");
    // This stays below the 255 bytes that common file systems allow for one name.
    EXPECT_LE(one.size(), 200u);
    EXPECT_NE(one, two);
    EXPECT_EQ(one.substr(0, 100), std::string(100, 'x'));
    // Cut neither inside a %XX nor inside a UTF-8 character.
    const std::string dashes = history::folderNameFor("/" + std::string(300, '-'));
    // Each "-" of the path turns into the three bytes %2D. With 17 bytes set aside, the rest must
    // therefore divide by three, or the cut has split an escape.
    EXPECT_EQ((dashes.size() - 17) % 3, 0u) << dashes;
    // These two bytes are one "Ä" in UTF-8. 150 of them make 300 bytes, too long to be kept whole,
    // and an odd remainder below would mean half a character at the cut.
    std::string umlauts = "/";
    for (int i = 0; i < 150; ++i) umlauts += "\xC3\x84";
    EXPECT_EQ((history::folderNameFor(umlauts).size() - 17) % 2, 0u);
}

// A folder in memory whose writes can be made to fail.
class MemoryFolder : public history::Folder {
  public:
    // Gives back whatever is in the map, foreign names included; choosing the versions among them
    // is left to the store.
    std::vector<std::string> names() override {
        std::vector<std::string> names;
        for (const auto& [name, contents] : files) names.push_back(name);
        return names;
    }
    // A missing file and one over the limit look the same to the caller: no value and no
    // exception. A file of exactly `limit` bytes is still read.
    std::optional<std::string> read(const std::string& name, std::size_t limit) override {
        const auto found = files.find(name);
        if (found == files.end() || found->second.size() > limit) return std::nullopt;
        return found->second;
    }
    void write(const std::string& name, std::string_view contents) override {
        // Thrown before the map is touched, so a failed write leaves neither a new entry nor a
        // changed one.
        if (writesFail) throw Unavailable("cannot write in memory: No space left on device");
        files[name] = std::string(contents);
    }
    void rename(const std::string& from, const std::string& to) override {
        if (writesFail) throw Unavailable("cannot rename in memory: Read-only file system");
        // Replaces any entry already called `to`. The `from` entry must exist, as at() throws
        // otherwise.
        files[to] = files.at(from);
        files.erase(from);
    }
    // Works even while writesFail is set. A store that dropped an old version before writing the
    // new one would really lose it here, and the test of failing writes would notice.
    void remove(const std::string& name) override { files.erase(name); }

    std::map<std::string, std::string> files;
    bool writesFail = false;
};

// The stored contents, newest first.
std::vector<std::string> keptContents(VersionStore& store) {
    std::vector<std::string> contents;
    // Dereferenced unchecked, so this may be used only where every listed version can be read.
    for (const auto& version : store.versions()) contents.push_back(*store.contentsOf(version));
    return contents;
}

TEST(VersionStoreTest, EachContentsOnceTheNewestFirst) {
    MemoryFolder folder;
    VersionStore store(folder);
    store.keep("A", 1000);
    store.keep("A", 2000);  // as it was: nothing new
    EXPECT_EQ(folder.files.size(), 1u);
    store.keep("B", 3000);
    // "A" still has its entry from time 1000, so only its time has to change.
    store.keep("A", 4000);  // kept before: moved up, not stored twice
    EXPECT_EQ(keptContents(store), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(store.versions().front().microseconds, 4000);
    store.keep("C", 10);  // the clock went back: still the newest
    EXPECT_EQ(keptContents(store), (std::vector<std::string>{"C", "A", "B"}));
    // The clock said 10, but the newest version was at 4000, so the new one gets 4000 + 1.
    // Versions thus sort by time in the order they were kept, whatever the clock does.
    EXPECT_EQ(store.versions().front().microseconds, 4001);
    store.keep("", 5000);  // an empty file is a version too
    EXPECT_EQ(keptContents(store).front(), "");

    // A version from the end of time, planted: the next one still gets a name it can be found by.
    folder.files[history::versionName(253'402'300'799'999'999, history::digestOf("Z"))] = "Z";
    // The planted time is the last microsecond of the year 9999. One more would need a fifth digit
    // for the year, which the name has no room for, so here the store must not count on from the
    // newest and uses the clock's 6000 instead.
    store.keep("D", 6000);
    const auto versions = store.versions();
    // Newest first: the planted "Z", then "D", the empty one, "C", "A" and "B".
    ASSERT_EQ(versions.size(), 6u);
    EXPECT_EQ(versions[1].microseconds, 6000);
    EXPECT_EQ(*store.contentsOf(versions[1]), "D");
}

TEST(VersionStoreTest, KeepsTheNewestHundredAndDropsNothingWhenTheNewOneFails) {
    MemoryFolder folder;
    VersionStore store(folder);
    // Version i is kept at time 1000 + i, so the numbers run in the order of age and the last
    // hundred are 50 to 149.
    for (int i = 0; i < 150; ++i) store.keep("version " + std::to_string(i), 1000 + i);
    const auto kept = keptContents(store);
    ASSERT_EQ(kept.size(), VersionStore::keptVersions);
    EXPECT_EQ(kept.front(), "version 149");
    EXPECT_EQ(kept.back(), "version 50");

    folder.writesFail = true;
    // The store is full, so a new version would push out "version 50". The write has to succeed
    // before anything is removed.
    EXPECT_THROW(store.keep("version 150", 2000), Unavailable);
    EXPECT_THROW(store.keep("version 60", 2000), Unavailable);  // a move up fails the same way
    // Compares the whole list with its order, so neither a lost version nor a half-done move up
    // goes unnoticed.
    EXPECT_EQ(keptContents(store), kept);
}

TEST(VersionStoreTest, RefusesWhatIsNoHallOfFameAndKnowsItsOwnNamesOnly) {
    MemoryFolder folder;
    folder.files["notes.txt"] = "mine";
    // A well-formed name, but its digest part is 1, which is not the digest of these contents.
    folder.files[history::versionName(5, 1)] = "digest does not match";
    VersionStore store(folder);
    // The limit itself is allowed: one byte more throws, while exactly largestContents bytes are
    // kept on the next line.
    EXPECT_THROW(store.keep(std::string(VersionStore::largestContents + 1, 'x'), 10), Unavailable);
    store.keep(std::string(VersionStore::largestContents, 'x'), 10);
    const auto versions = store.versions();
    // Listing goes by name only, so the mismatched file counts as a version while notes.txt does
    // not. The digest is checked when the contents are asked for, and versions[1], the older one
    // at time 5, then yields nothing.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_TRUE(store.contentsOf(versions[0]));
    EXPECT_FALSE(store.contentsOf(versions[1]));
    EXPECT_EQ(folder.files.at("notes.txt"), "mine");
}

class PosixFolderTest : public ::testing::Test {
  protected:
    // The base directory does not exist at first; with `create` it is made along with the three
    // folders below it. Without it, a missing folder gives a null pointer.
    std::unique_ptr<history::PosixFolder> open(bool create = true) {
        return history::PosixFolder::open(state.path() + "/deeper/state",
                                          {"hofedit", "history", "game"}, create);
    }
    // Must spell out the same path that open() passes in parts.
    std::string gameFolder() const { return state.path() + "/deeper/state/hofedit/history/game"; }

    TempDir state;
    // Stands for somebody else's directory: links planted in the tests lead here, and nothing may
    // be written or removed in it.
    TempDir outside;
};

TEST_F(PosixFolderTest, MadePrivateAndWrittenWithoutLeavingATemporaryFile) {
    EXPECT_EQ(open(false), nullptr);  // looking makes nothing
    EXPECT_FALSE(fs::exists(state.path() + "/deeper"));
    const auto folder = open();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path(), gameFolder());
    struct stat status {};
    ASSERT_EQ(stat(gameFolder().c_str(), &status), 0);
    // The mask leaves the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    VersionStore store(*folder);
    store.keep("contents", 7);
    // An exact list, so a temporary file left beside the version would fail it.
    EXPECT_EQ(testing_support::namesIn(gameFolder()),
              std::vector<std::string>{history::versionName(7, history::digestOf("contents"))});
    ASSERT_EQ(
        stat((gameFolder() + "/" + testing_support::namesIn(gameFolder())[0]).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PosixFolderTest, ALinkPlantedOnTheWayIsRefused) {
    fs::create_directories(state.path() + "/deeper/state/hofedit");
    // The second round builds on the first, which ends by putting a real "history" directory where
    // the link was; only then can the walk get as far as "game".
    for (const std::string planted : {"history", "history/game"}) {
        const std::string at = state.path() + "/deeper/state/hofedit/" + planted;
        fs::create_directories(fs::path(at).parent_path());
        fs::create_directory_symlink(outside.path(), at);
        try {
            open();
            ADD_FAILURE() << planted << " was followed";
        } catch (const Unavailable& error) {
            // The path named is that of the link itself, and it is refused as no directory
            // although its target is one.
            EXPECT_EQ(std::string(error.what()), "cannot open " + at + ": Not a directory");
        }
        EXPECT_TRUE(testing_support::namesIn(outside.path()).empty()) << planted;
        // Removes the link, not the directory it points to.
        fs::remove(at);
        fs::create_directory(at);
    }
}

// What a run stopped by SIGKILL left goes when the folder is next written:
// temporaries of the program's own naming older than a minute, and nothing
// else (a younger one may be another run's write in progress).
TEST_F(PosixFolderTest, StaleTemporariesGoWhenTheFolderIsNextWritten) {
    const auto folder = open();
    ASSERT_TRUE(folder);
    const auto plant = [&](const std::string& name, int ageSeconds) {
        const std::string path = gameFolder() + "/" + name;
        testing_support::writeBytes(path, {1, 2, 3});
        // Access and modification time are both set back, so that a file just written looks
        // `ageSeconds` old.
        const timespec age[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
        // A failed ASSERT inside a lambda leaves only the lambda; the test itself would run on.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), age, AT_SYMLINK_NOFOLLOW), 0);
    };
    plant(".new-123-456", 120);    // left by a run long gone
    plant(".new-7-8", 3600 * 24);  // and another
    plant(".new-9-10", 5);         // a write still in progress, perhaps
    plant(".new-x-1", 120);        // not the program's naming
    plant(".newish", 120);
    plant("notes", 120);
    // The name fits and the age is made to fit below, so only its being a link keeps it from
    // removal.
    fs::create_directory_symlink(outside.path(), gameFolder() + "/.new-11-12");
    const timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    // AT_SYMLINK_NOFOLLOW dates the link itself rather than the directory behind it.
    utimensat(AT_FDCWD, (gameFolder() + "/.new-11-12").c_str(), old, AT_SYMLINK_NOFOLLOW);
    const auto planted = testing_support::namesIn(gameFolder());
    EXPECT_EQ(folder->read("notes", 99), std::string("\1\2\3"));  // reading removes nothing
    EXPECT_EQ(testing_support::namesIn(gameFolder()), planted);
    // This write is what sets off the clearing.
    VersionStore(*folder).keep("contents", 7);
    EXPECT_EQ(testing_support::namesIn(gameFolder()),
              (std::vector<std::string>{".new-11-12", ".new-9-10", ".new-x-1", ".newish",
                                        history::versionName(7, history::digestOf("contents")),
                                        "notes"}));
    EXPECT_TRUE(fs::exists(outside.path()));
}

TEST_F(PosixFolderTest, AHostileFolderIsReadAroundAndNothingOutsideIsTouched) {
    const auto folder = open();
    const std::string secret = outside.file("secret");
    testing_support::writeBytes(secret, {'s', 'e', 'c', 'r', 'e', 't'});
    // Entries named like versions that are not plain files of the program's.
    const std::string link = history::versionName(1, history::digestOf("secret"));
    const std::string directory = history::versionName(2, 2);
    const std::string fifo = history::versionName(3, 3);
    const std::string huge = history::versionName(4, 4);
    // The name carries the true digest of "secret", so the digest check would pass if the link
    // were followed. The store has to refuse it for being a link.
    fs::create_symlink(secret, gameFolder() + "/" + link);
    fs::create_directory(gameFolder() + "/" + directory);
    // Nobody writes to this pipe, so opening it for reading in the ordinary blocking way would
    // hang the test.
    ASSERT_EQ(mkfifo((gameFolder() + "/" + fifo).c_str(), 0600), 0);
    testing_support::writeBytes(gameFolder() + "/" + huge, {});
    // Makes the file 100 MiB long without the test having to hold that much in memory.
    fs::resize_file(gameFolder() + "/" + huge, 100 * 1024 * 1024);
    testing_support::writeBytes(gameFolder() + "/README", {'h', 'i'});

    VersionStore store(*folder);
    for (const auto& version : store.versions())
        EXPECT_FALSE(store.contentsOf(version)) << version.name;
    // "secret" kept for real beside the link that claims to hold it.
    store.keep("secret", 10);
    // The times 100 to 219 are later than those of the planted entries (1 to 4) and of the real
    // "secret" (10), so more than a hundred newer versions push all of these out.
    for (int i = 0; i < 120; ++i) store.keep("version " + std::to_string(i), 100 + i);
    const auto names = testing_support::namesIn(gameFolder());
    EXPECT_EQ(std::count(names.begin(), names.end(), link), 0);  // the link itself removed
    EXPECT_EQ(std::count(names.begin(), names.end(), "README"), 1);
    // Dropping the link must leave its target as it was.
    EXPECT_EQ(testing_support::readBytes(secret),
              (std::vector<uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
    EXPECT_EQ(testing_support::namesIn(outside.path()), std::vector<std::string>{"secret"});
    EXPECT_EQ(keptContents(store).front(), "version 119");
}

TEST(ReadRegularFileTest, OnlyARegularFileOfAHallOfFamesSize) {
    TempDir dir;
    testing_support::writeBytes(dir.file("small"), {1, 2, 3});
    // One byte over the limit of 999 used below.
    testing_support::writeBytes(dir.file("large"), std::vector<uint8_t>(1000));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(history::readRegularFile(dir.file("small"), 999), std::string("\1\2\3"));
    const std::pair<std::string, std::string> refused[] = {
        {"large", dir.file("large") + " is larger than 999 bytes, which no hall of fame is"},
        {"fifo", dir.file("fifo") + " is not a regular file"},
        {"missing", "cannot read " + dir.file("missing") + ": No such file or directory"},
    };
    for (const auto& [name, message] : refused) {
        try {
            // The result is ignored because only the exception counts. The pipe must be refused
            // without waiting for a writer.
            history::readRegularFile(dir.file(name), 999);
            ADD_FAILURE() << name;
        } catch (const Unavailable& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

}  // namespace
