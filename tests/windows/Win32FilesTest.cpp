// The Win32 file calls under the application's file, search and backup.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/HallOfFameFile.h"
#include "app/StartUpFiles.h"
#include "cli/CheckedRead.h"
#include "cli/Directory.h"
#include "cli/PilotFile.h"
#include "cli/RestoredFile.h"
#include "dos/CopyFile.h"
#include "dos/FileLock.h"
#include "dos/FindFile.h"
#include "failure/FatalError.h"
#include "history/Folder.h"

namespace {

namespace message = failure::message;

// A folder of the test's own in the system's temporary folder, made the
// current one while the test runs, and removed after.
class Folder {
  public:
    // The process id keeps test programs running side by side apart, and the count keeps the
    // folders of one process apart. The old current directory is read before the change, for the
    // destructor to return to.
    Folder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"hofedit-test-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(++count_);
        CreateDirectoryW(path_.c_str(), nullptr);
        GetCurrentDirectoryW(MAX_PATH, previous_);
        SetCurrentDirectoryW(path_.c_str());
    }
    // The folder is left first, because Windows does not remove a directory that is a process's
    // current one.
    ~Folder() {
        SetCurrentDirectoryW(previous_);
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring file = path_ + L"\\" + found.cFileName;
                // DeleteFileW refuses a read-only file, and some tests set that attribute.
                SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(file.c_str());
            } while (FindNextFileW(search, &found));
            // An open search keeps a handle on the folder, so it is closed before the folder is
            // removed.
            FindClose(search);
        }
        RemoveDirectoryW(path_.c_str());
    }
    // A copy would restore the directory and remove the folder a second time.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

  private:
    static inline int count_ = 0;
    std::wstring path_;
    wchar_t previous_[MAX_PATH]{};
};

// Gives 1, 8, 15 and so on, modulo 256. As 7 is odd, no value repeats within 256 bytes, so data
// read from or written to a wrong offset shows up.
std::vector<uint8_t> numbered(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Binary mode keeps a 0x0A byte from becoming CR LF. The stream closes on return, so the code
// under test finds the file free.
void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty vector, just like an empty file.
std::vector<uint8_t> readBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 0 means that the call ended without an exception. Anything other than a FatalError passes
// through and fails the test.
int fatalMessageOf(auto&& call) {
    try {
        call();
    } catch (const failure::FatalError& error) {
        return error.messageNumber();
    }
    return 0;
}

// One repeated byte makes the extent of a written record easy to see in the file.
app::PilotRecord recordOf(uint8_t fill) {
    std::array<uint8_t, app::PilotRecord::size> bytes{};
    bytes.fill(fill);
    return app::PilotRecord::fromBytes(bytes);
}

TEST(Win32FilesTest, RecordsAreReadAndWrittenInPlace) {
    Folder folder;
    writeBytes("HALLFAME", numbered(100));
    app::HallOfFameFile file;
    file.open("HALLFAME");
    // Records are addressed by their first byte, counted from 1, and not by a record index: record
    // 3 starts at index 2, whose value is 15.
    EXPECT_EQ(file.readRecord(3).toBytes()[0], numbered(100)[2]);
    // Past the end the bytes read as 0.
    EXPECT_EQ(file.readRecord(90).toBytes()[20], 0);
    file.writeRecord(5, recordOf(0xAB));
    file.close();
    auto expected = numbered(100);
    // Record 5 covers 32 bytes, indexes 4 to 35. Comparing the whole file also proves that the
    // bytes around it and the length are unchanged.
    std::fill(expected.begin() + 4, expected.begin() + 36, 0xAB);
    EXPECT_EQ(readBytes("HALLFAME"), expected);
}

TEST(Win32FilesTest, RefusalsEndInTheirMessages) {
    Folder folder;
    writeBytes("HALLFAME", numbered(100));
    app::HallOfFameFile missing;
    EXPECT_EQ(fatalMessageOf([&] { missing.open("NOFILE"); }), message::pathNotFound);
    EXPECT_EQ(fatalMessageOf([&] { missing.open("nodir\\HALLFAME"); }), message::pathNotFound);
    CreateDirectoryW(L"ADIR", nullptr);
    // A directory exists under the name but cannot be opened as a file, so it gets the access
    // message and not the one for a missing path.
    EXPECT_EQ(fatalMessageOf([&] { missing.open("ADIR"); }), message::pathFileAccessError);
    RemoveDirectoryW(L"ADIR");
    // NUL can be opened as a device from any folder, yet it must be refused as a hall of fame.
    EXPECT_EQ(fatalMessageOf([&] { missing.open("NUL"); }), message::pathFileAccessError);

    // Held open without sharing by another program.
    const HANDLE holder = CreateFileW(L"HALLFAME", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the holder the open below would succeed, and the test would say nothing about
    // sharing.
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    app::HallOfFameFile shared;
    EXPECT_EQ(fatalMessageOf([&] { shared.open("HALLFAME"); }), message::permissionDenied);
    // Released before the folder goes, since a file held without sharing cannot be deleted.
    CloseHandle(holder);

    // A read-only file is the end-to-end tests' (Wine lets root write to one).
}

// Unlike fatalMessageOf this takes any standard exception and returns its text; a call that
// succeeds gives words that no expected message matches.
std::string failureOf(auto&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

// The commands say Win32's refusals in words: none is read as an errno.
TEST(Win32FilesTest, TheCommandsSayRefusalsInTheirOwnWords) {
    Folder folder;
    writeBytes("HALLFAME", numbered(100));
    EXPECT_EQ(failureOf([] { cli::readCheckedFile("nodir\\HALLFAME", 100, std::nullopt); }),
              "cannot read nodir\\HALLFAME: No such file or directory");
    // The second argument is the size limit: the file's 100 bytes exceed 10, and the message names
    // the limit, not the size.
    EXPECT_EQ(failureOf([] { cli::readCheckedFile("HALLFAME", 10, std::nullopt); }),
              "HALLFAME is larger than 10 bytes, which no hall of fame is");

    const HANDLE holder = CreateFileW(L"HALLFAME", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // An empty directory stands for the current one, so the message names the bare file.
    EXPECT_EQ(failureOf([] { cli::readHallOfFame(""); }),
              "cannot read 'HALLFAME': In use by another program");
    // The refusal already comes from the constructor, before there is any content to restore.
    EXPECT_EQ(failureOf([] { cli::RestoredFile("HALLFAME", "HALLFAME", true); }),
              "cannot restore 'HALLFAME': In use by another program");
    // The holder shares nothing, so it has to go before the lock below can open the file.
    CloseHandle(holder);

    // hofedit's lock, held by another: told from any other refusal.
    dos::FileLock held;
    ASSERT_EQ(held.takeExclusive("HALLFAME"), dos::FileLock::Outcome::taken);
    dos::FileLock another;
    // A second lock object in the same process is refused as another program's would be, so no
    // second process is needed.
    EXPECT_EQ(another.takeExclusive("HALLFAME"), dos::FileLock::Outcome::heldElsewhere);
    EXPECT_EQ(failureOf([] { cli::RestoredFile("HALLFAME", "HALLFAME", true); }),
              "'HALLFAME' is locked by another hofedit; nothing written");
}

TEST(Win32FilesTest, TheSearchMatchesWithoutRegardToCaseAndTheBackupReplaces) {
    Folder folder;
    writeBytes("hallFame", numbered(64));
    const auto found = app::findHallOfFame();
    ASSERT_TRUE(found);
    // The name comes back as the folder spells it, not as the search does.
    EXPECT_EQ(*found, "hallFame");
    // An old read-only backup under another case is the one replaced.
    writeBytes("HallFame.Bak", {1, 2, 3});
    // Windows does not let a read-only file simply be overwritten, so the backup has to get past
    // the attribute.
    SetFileAttributesW(L"HallFame.Bak", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(app::backUpHallOfFame(*found));
    EXPECT_EQ(readBytes("HallFame.Bak"), numbered(64));
    // Nothing is left beside it.
    int entries = 0;
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(L"*", &data);
    do {
        if (data.cFileName[0] != L'.') ++entries;
    } while (FindNextFileW(search, &data));
    FindClose(search);
    // The two are hallFame and its single backup. The read above would succeed under either case,
    // so this count is what shows that no second file was made.
    EXPECT_EQ(entries, 2);
    EXPECT_FALSE(dos::copyFileReplacing("NOFILE", "TARGET"));
    // A copy whose source is missing must not leave an empty target behind.
    EXPECT_EQ(GetFileAttributesW(L"TARGET"), INVALID_FILE_ATTRIBUTES);
}

// The backup keeps the file's last write time and its attributes, though its
// temporary was as young as its write until moved.
TEST(Win32FilesTest, TheBackupKeepsTheTimeAndAttributesOfTheFile) {
    Folder folder;
    writeBytes("HALLFAME", numbered(64));
    const HANDLE file =
        CreateFileW(L"HALLFAME", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // FILETIME holds its low half first, then the high half.
    const FILETIME longAgo{0xD53E8000, 0x01A8E79F};  // some time in 2000
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &longAgo));
    // This handle was opened without sharing, so the backup could not read the file while it
    // stayed open.
    CloseHandle(file);
    ASSERT_TRUE(SetFileAttributesW(L"HALLFAME", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(app::backUpHallOfFame("HALLFAME"));
    WIN32_FILE_ATTRIBUTE_DATA backup{};
    ASSERT_TRUE(GetFileAttributesExW(L"HALLFAME.BAK", GetFileExInfoStandard, &backup));
    EXPECT_EQ(backup.ftLastWriteTime.dwHighDateTime, longAgo.dwHighDateTime);
    EXPECT_EQ(backup.ftLastWriteTime.dwLowDateTime, longAgo.dwLowDateTime);
    // Other bits, such as the archive bit that the system sets on its own, are masked out.
    EXPECT_EQ(backup.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(readBytes("HALLFAME.BAK"), numbered(64));
    for (const wchar_t* name : {L"HALLFAME", L"HALLFAME.BAK"})
        SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32FilesTest, TheSearchReportsAMissingPathAndHonoursTheMask) {
    Folder folder;
    writeBytes("HIDDEN.DAT", {1});
    SetFileAttributesW(L"HIDDEN.DAT", FILE_ATTRIBUTE_HIDDEN);
    const struct {
        const char* spec;
        // DOS attribute bits that a match may carry: 0x02 is hidden, so HIDDEN.DAT is passed over
        // with a mask of 0 and found with 0x02.
        int16_t mask;
        // 0 for a match, otherwise 256 plus the DOS code: 2, file not found, gives 258 and 3, path
        // not found, gives 259.
        int16_t error;
    } cases[] = {
        {"HIDDEN.DAT", 0, 256 + 2},
        {"HIDDEN.DAT", 0x02, 0},
        {"nodir\\*.*", 0x3F, 256 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        dos::FileFinder finder;
        // The name is passed with an ending NUL, as DOS calls take their paths.
        std::string spec = std::string(c.spec) + '\0';
        int16_t attribute = c.mask;
        // Thirteen characters hold an 8.3 name, 8 + 1 + 3, and its ending NUL.
        std::string name(13, ' ');
        int16_t mode = dos::FileFinder::findFirst;
        // No row expects -1, so a call that leaves the error unset fails.
        int16_t error = -1;
        finder.FindFile(spec, attribute, name, mode, error);
        EXPECT_EQ(error, c.error);
    }
}

// A HALLFAME dropped on the program, or named on its command line, stands
// for its folder; anything else stands for itself.
TEST(Win32FilesTest, AHallOfFameNamedStandsForItsFolder) {
    Folder folder;
    CreateDirectoryW(L"games", nullptr);
    CreateDirectoryW(L"games\\\u0418\u0433\u0440\u044B", nullptr);
    // A folder under the special name shows that the name alone does not decide: this one must
    // stand for itself.
    CreateDirectoryW(L"games\\HALLFAME", nullptr);
    writeBytes("games\\hallfame.txt", numbered(4));
    // Made with the wide call because a narrow stream name is read in the active code page, which
    // may lack Cyrillic.
    HANDLE file = CreateFileW(L"games\\\u0418\u0433\u0440\u044B\\HallFame", GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    writeBytes("HALLFAME", numbered(4));
    // Its first two characters are the drive, as in C:, and C:HALLFAME then means the file in that
    // drive's current folder, which C: alone names.
    const std::string absolute = cli::currentDirectory();
    const struct {
        const char* what;
        std::string argument;
        std::string directory;
    } cases[] = {
        {"a file in another case", "games\\\u0418\u0433\u0440\u044B\\HallFame",
         "games\\\u0418\u0433\u0440\u044B"},
        {"with forward slashes", "games/\u0418\u0433\u0440\u044B/HALLFAME",
         "games/\u0418\u0433\u0440\u044B"},
        {"a full path", absolute + "\\HALLFAME", absolute},
        {"the current folder's", "HALLFAME", "."},
        {"a drive's current folder's", absolute.substr(0, 2) + "HALLFAME", absolute.substr(0, 2)},
        {"a folder named HALLFAME", "games\\HALLFAME", "games\\HALLFAME"},
        {"another file", "games\\hallfame.txt", "games\\hallfame.txt"},
        {"a folder", "games", "games"},
        {"a missing file", "games\\missing\\HALLFAME", "games\\missing\\HALLFAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What is left after dropping the file name keeps its spelling, forward slashes included.
        // A bare HALLFAME leaves nothing, so it becomes a dot.
        EXPECT_EQ(cli::directoryNamedBy(c.argument), c.directory);
    }
}

// Messages show a file in the directory as typed, joined as Windows writes
// a path.
TEST(Win32FilesTest, AFileInTheDirectoryIsShownWithABackslash) {
    // A backslash is added unless the directory is empty or already ends in a slash, a backslash
    // or a drive's colon. After C: it would change the meaning from the drive's current folder to
    // its root.
    const struct {
        const char* directory;
        const char* shown;
    } cases[] = {
        {"", "HALLFAME"},
        {"games", "games\\HALLFAME"},
        {"C:\\Games\\Sky", "C:\\Games\\Sky\\HALLFAME"},
        {"C:\\Games\\Sky\\", "C:\\Games\\Sky\\HALLFAME"},
        {"C:\\", "C:\\HALLFAME"},
        {"C:", "C:HALLFAME"},  // that drive's current folder
        {"Z:/tmp/game", "Z:/tmp/game\\HALLFAME"},
        {"games/", "games/HALLFAME"},
        {"\\\\server\\share", "\\\\server\\share\\HALLFAME"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::shownPath(c.directory, "HALLFAME"), c.shown);
}

// Entries of a folder, sorted.
std::vector<std::string> entriesOf(const std::wstring& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A folder that cannot be searched looks the same as an empty one.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        // Each wide character is cut to one byte, which is right only for ASCII names like those
        // planted here.
        if (name != L"." && name != L"..") names.emplace_back(name.begin(), name.end());
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// What a version's write stopped by the task manager left goes when the
// folder is next written; a younger one, a folder and look-alikes stay.
TEST(Win32FilesTest, TheHistorysStaleTemporariesGoWhenItsFolderIsNextWritten) {
    Folder folder;
    // Writes a small file and sets its last write time back by the given seconds. A failed ASSERT
    // leaves only this lambda, not the whole test.
    const auto plant = [](const std::wstring& path, int seconds) {
        writeBytes(std::string(path.begin(), path.end()), {1, 2, 3});
        const HANDLE file =
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        // FILETIME counts units of 100 ns, ten million to the second, so 120 seconds are
        // 1,200,000,000. The halves are joined first so that the subtraction can borrow from the
        // high one.
        const ULONGLONG ticks =
            ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
            static_cast<ULONGLONG>(seconds) * 10'000'000;
        const FILETIME then{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
        CloseHandle(file);
    };
    // Nothing else here makes the game folder, so this call has to create it before files are
    // planted in it.
    const auto versions = history::openFolder(cli::currentDirectory(), {"game"}, true);
    ASSERT_TRUE(versions);
    plant(L"game\\.new-123-456", 120);  // left by a run long gone
    plant(L"game\\.new-7-8", 3600 * 24);
    plant(L"game\\.new-9-10", 5);  // a write in progress, perhaps
    plant(L"game\\.new-x-1", 120);
    plant(L"game\\.newish", 120);
    plant(L"game\\notes", 120);
    CreateDirectoryW(L"game\\.new-11-12", nullptr);
    // The clearing happens during this write, so everything must be planted before it.
    versions->write("v1", "contents");
    // Only the two numbered files aged 120 seconds and a day are gone, and v1 is new. The sort is
    // by character, which puts .new-11-12 before .new-9-10.
    EXPECT_EQ(entriesOf(L"game"), (std::vector<std::string>{".new-11-12", ".new-9-10", ".new-x-1",
                                                            ".newish", "notes", "v1"}));
    // The Folder destructor deletes only files directly inside its own folder, so game is emptied
    // and removed here, its subfolder first because DeleteFileW does not remove directories.
    RemoveDirectoryW(L"game\\.new-11-12");
    for (const std::string& name : entriesOf(L"game"))
        DeleteFileW((L"game\\" + std::wstring(name.begin(), name.end())).c_str());
    RemoveDirectoryW(L"game");
}

}  // namespace
