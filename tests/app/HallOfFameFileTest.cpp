/*
 * Tests reading, saving, locking and opening the hall of fame file against real files in a
 * temporary directory. A typical test writes a known byte pattern, works on it through the file
 * class, and then compares the whole file, so a stray or missing byte shows. Failures that a real
 * disk will not give on request come from subclasses of the system-call layer, which refuse or
 * record chosen calls and pass the others on. Such an object is handed to the file's constructor
 * and is declared before the file, so it outlives it. Refusals are judged by the message number or
 * the cause of the error thrown.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FatalMessage.h"
#include "TempDir.h"
#include "app/HallOfFameFile.h"
#include "failure/FatalError.h"

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

// The step of 7 is odd, so values repeat only after 256 bytes and a record read from the wrong
// place does not match. The bytes begin 1, 8, 15, and the first byte of pilot 1's record, at index
// 2, is therefore 15.
std::vector<uint8_t> numbered(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

using testing_support::fatalMessageOf;

// A record of one repeated byte shows up in the file as a solid block of 32, which makes its exact
// borders easy to check.
app::PilotRecord recordOf(uint8_t fill) {
    std::array<uint8_t, 32> bytes;
    bytes.fill(fill);
    return app::PilotRecord::fromBytes(bytes);
}

// The fields take 22 bytes of name, 4 of total score, 2 of best mission and 4 single bytes, 32
// together. A gap between them would shift every later field.
TEST(PilotRecordTest, LayoutIsLittleEndianWithoutGaps) {
    std::array<uint8_t, 32> bytes{};
    bytes[0] = 'J';
    // Lowest byte first this reads 0x92345678; the top bit is set, so the test also shows that the
    // score is signed.
    bytes[22] = 0x78, bytes[23] = 0x56, bytes[24] = 0x34, bytes[25] = 0x92;
    // Lowest byte first this is 0x8000, the smallest 16-bit value, -32768.
    bytes[26] = 0x00, bytes[27] = 0x80;
    bytes[28] = 6, bytes[29] = 0xC1, bytes[30] = 3, bytes[31] = 4;
    const auto record = app::PilotRecord::fromBytes(bytes);
    EXPECT_EQ(record.name[0], 'J');
    EXPECT_EQ(record.totalScore, static_cast<int32_t>(0x92345678));
    EXPECT_EQ(record.bestMission, -32768);
    EXPECT_EQ(record.rank, 6);
    EXPECT_EQ(record.statusMedals, 0xC1);
    EXPECT_EQ(record.theater, 3);
    EXPECT_EQ(record.difficulty, 4);
    // Converting back must give the same 32 bytes, or saving an unedited record would alter the
    // file.
    EXPECT_EQ(record.toBytes(), bytes);
}

TEST(HallOfFameFileTest, RecordsAtTheirPositionsAndNothingElseTouched) {
    TempDir dir;
    const auto original = numbered(300);
    writeBytes(dir.file("HALLFAME"), original);
    app::HallOfFameFile file;
    file.open(dir.file("HALLFAME"));
    for (int pilot = 1; pilot <= 8; ++pilot) {
        // Positions count from 1 and the records begin after two leading bytes: pilot 1 is at 3
        // and pilot 8 at 3 + 32 * 7 = 227. The byte index is one less.
        const int position = 3 + 32 * (pilot - 1);
        const auto bytes = file.readRecord(position).toBytes();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), original.begin() + position - 1))
            << "pilot " << pilot;
    }
    // The last record is written before the first, so a write that relied on the current file
    // offset instead of the given position would land wrongly.
    file.writeRecord(227, recordOf(0xEE));
    file.writeRecord(3, recordOf(0xDD));
    file.close();
    auto expected = original;
    // Position 3 covers indexes 2 to 33 and position 227 covers 226 to 257. The two bytes in
    // front, the records between and the 42 bytes behind must keep their pattern.
    std::fill(expected.begin() + 2, expected.begin() + 34, 0xDD);
    std::fill(expected.begin() + 226, expected.begin() + 258, 0xEE);
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), expected);
}

TEST(HallOfFameFileTest, ShortFileReadsZerosAndGrowsOnWrite) {
    TempDir dir;
    const auto original = numbered(100);
    writeBytes(dir.file("HALLFAME"), original);
    app::HallOfFameFile file;
    file.open(dir.file("HALLFAME"));
    // Position 99 is index 98, so a file of 100 bytes holds just two bytes of this record; the
    // other 30 must read as zeros rather than fail.
    const auto fourth = file.readRecord(99).toBytes();
    EXPECT_EQ(fourth[0], original[98]);
    EXPECT_EQ(fourth[1], original[99]);
    EXPECT_TRUE(std::all_of(fourth.begin() + 2, fourth.end(), [](uint8_t b) { return b == 0; }));
    // These records lie wholly beyond the end and must equal an empty record.
    for (int position : {131, 163, 195, 227})
        EXPECT_EQ(file.readRecord(position), app::PilotRecord{});
    EXPECT_EQ(file.sizeWhenOpened(), 100);
    // Index 130 plus 32 bytes makes the file 162 long.
    file.writeRecord(131, recordOf(0x55));
    file.writeRecord(35, recordOf(0x56));  // within the file: its size stays
    file.close();
    // Told once the file is closed, for the line said after the run.
    EXPECT_EQ(file.sizeWhenOpened(), 100);
    // size() also still answers after the close, and unlike sizeWhenOpened() it follows the
    // growth.
    EXPECT_EQ(file.size(), 162);
    const auto grown = readBytes(dir.file("HALLFAME"));
    ASSERT_EQ(grown.size(), 162u);
    // The write at position 35 replaced indexes 34 to 65, so the old bytes are compared on both
    // sides of it.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 34, grown.begin()));
    EXPECT_TRUE(std::equal(original.begin() + 66, original.end(), grown.begin() + 66));
}

TEST(HallOfFameFileTest, DirectoriesAndFifosAreRefusedWithoutHanging) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    // An ordinary blocking open of a FIFO for reading or writing alone waits for the other end.
    // Nobody opens that end here, so such an open would hang the test.
    ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0644), 0);
    for (const char* name : {"HALLFAME", "PIPE"}) {
        app::HallOfFameFile file;
        EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file(name)); }),
                  failure::message::pathFileAccessError)
            << name;
    }
    app::HallOfFameFile file;
    // Here the directory itself is missing, and the message is a different one from that for
    // something unsuitable under the name.
    EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file("missing/HALLFAME")); }),
              failure::message::pathNotFound);
}

// A disk that fails the way the test asks.
class FailingCalls : public dos::FileCalls {
  public:
    std::vector<int> refusedAccess;  // O_RDWR, O_WRONLY, O_RDONLY refused with refusal
    // Goes into errno for a refused open. EACCES stands for the file's own permissions; EROFS
    // makes the same refusal look like a read-only disk.
    int refusal = EACCES;
    // Zero means that writes succeed; the same holds for the read and sync errors below.
    int writeError = 0;
    int writeErrors = -1;  // how many writes fail with writeError; all when negative
    // Works for one write only, which then stores half of what was asked: 16 bytes of a 32-byte
    // record.
    bool shortWrite = false;
    int readError = 0;
    int syncError = 0;
    // Counts flushes the way writeErrors counts writes, so a negative value lets every one fail.
    int syncErrors = -1;

    int open(const char* path, int flags, mode_t mode) override {
        // A path-only descriptor is never refused for its access: it has none.
        for (int access : refusedAccess) {
            // The access mode is a value within the flags and not a set of separate bits, O_RDONLY
            // being 0, so it has to be masked out and compared whole.
            if ((flags & O_PATH) == 0 && (flags & O_ACCMODE) == access) {
                errno = refusal;
                return -1;
            }
        }
        return FileCalls::open(path, flags, mode);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override {
        // Looked at before writeError and cleared at once: with both set, the first half reaches
        // the disk and the write of the remainder gets the error.
        if (shortWrite) {
            shortWrite = false;
            return FileCalls::pwrite(fd, buffer, count / 2, offset);
        }
        // A count of 1 drops to 0 after one failure and later writes succeed. Starting from -1 it
        // only moves further from 0, so the failures go on.
        if (writeError && writeErrors != 0) {
            --writeErrors;
            errno = writeError;
            return -1;
        }
        return FileCalls::pwrite(fd, buffer, count, offset);
    }
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
        if (readError) {
            errno = readError;
            return -1;
        }
        return FileCalls::pread(fd, buffer, count, offset);
    }
    int fsync(int fd) override {
        if (syncError && syncErrors != 0) {
            --syncErrors;
            errno = syncError;
            return -1;
        }
        return FileCalls::fsync(fd);
    }
};

TEST(HallOfFameFileTest, AccessModesAreTriedInTurn) {
    TempDir dir;
    writeBytes(dir.file("HALLFAME"), numbered(258));
    FailingCalls readOnly;
    // With both writing modes refused the open must still succeed for reading only, and the
    // trouble appears no earlier than at the save.
    readOnly.refusedAccess = {O_RDWR, O_WRONLY};
    app::HallOfFameFile file(readOnly);
    file.open(dir.file("HALLFAME"));
    EXPECT_EQ(file.readRecord(3).toBytes()[0], numbered(258)[2]);  // browsing works
    EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(3, recordOf(1)); }),
              failure::message::pathFileAccessError);

    FailingCalls writeOnly;
    // Read-only access is not refused here, yet reading fails afterwards. That shows that
    // write-only is tried before read-only.
    writeOnly.refusedAccess = {O_RDWR};
    app::HallOfFameFile writable(writeOnly);
    writable.open(dir.file("HALLFAME"));
    EXPECT_EQ(fatalMessageOf([&] { writable.readRecord(3); }),
              failure::message::pathFileAccessError);

    // Once all three modes are refused, open itself reports the failure.
    FailingCalls none;
    none.refusedAccess = {O_RDWR, O_WRONLY, O_RDONLY};
    app::HallOfFameFile refused(none);
    EXPECT_EQ(fatalMessageOf([&] { refused.open(dir.file("HALLFAME")); }),
              failure::message::pathFileAccessError);
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), numbered(258));
}

// A write-protected disk (a file system mounted read-only) lets the file be
// browsed; the save is refused as the disk's, not as the file's.
TEST(HallOfFameFileTest, AWriteProtectedDiskBrowsesAndRefusesTheSaveAsPermissionDenied) {
    TempDir dir;
    writeBytes(dir.file("HALLFAME"), numbered(258));
    FailingCalls readOnlyDisk;
    readOnlyDisk.refusedAccess = {O_RDWR, O_WRONLY};
    // The modes refused are the same as for a read-only file; only this errno differs, and it
    // alone changes the message of the save.
    readOnlyDisk.refusal = EROFS;
    app::HallOfFameFile file(readOnlyDisk);
    file.open(dir.file("HALLFAME"));
    EXPECT_EQ(file.readRecord(3).toBytes()[0], numbered(258)[2]);
    EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(3, recordOf(1)); }),
              failure::message::permissionDenied);
    file.close();
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), numbered(258));
}

TEST(HallOfFameFileTest, DiskFailuresBecomeTheirMessages) {
    const struct {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and receive the
        // object they set up.
        void (*arrange)(FailingCalls&);
        int message;
    } cases[] = {
        {"disk full", [](FailingCalls& c) { c.writeError = ENOSPC; }, failure::message::diskFull},
        {"short write, then full",
         [](FailingCalls& c) { c.shortWrite = true, c.writeError = ENOSPC; },
         failure::message::diskFull},
        {"quota", [](FailingCalls& c) { c.writeError = EDQUOT; }, failure::message::diskFull},
        {"write I/O error", [](FailingCalls& c) { c.writeError = EIO; },
         failure::message::deviceIoError},
        {"sync I/O error", [](FailingCalls& c) { c.syncError = EIO; },
         failure::message::deviceIoError},
        {"sync disk full", [](FailingCalls& c) { c.syncError = ENOSPC; },
         failure::message::diskFull},
        {"read I/O error", [](FailingCalls& c) { c.readError = EIO; },
         failure::message::deviceIoError},
        {"locked", [](FailingCalls& c) { c.writeError = EAGAIN; },
         failure::message::permissionDenied},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeBytes(dir.file("HALLFAME"), numbered(258));
        FailingCalls calls;
        c.arrange(calls);
        app::HallOfFameFile file(calls);
        file.open(dir.file("HALLFAME"));
        // Reading and saving stand in one call, so that the read error shows at the read and the
        // others at the save. An open that failed would escape this check and fail the test.
        const int message = fatalMessageOf([&] {
            file.readRecord(3);
            file.writeRecord(3, recordOf(9));
        });
        EXPECT_EQ(message, c.message) << c.what;
    }
}

}  // namespace

namespace {

// A write that fails part way is undone before the report: the record on disk
// is the old one, and a file that the write made longer has its old length.
TEST(HallOfFameFileTest, AFailedSaveLeavesTheOldRecordNeverAMix) {
    const struct {
        const char* what;
        std::size_t size;  // of the file
        // Counted from 1. Position 131 in a file of 100 bytes starts beyond the end, and position
        // 99 in one of 110 straddles it: 12 bytes of the record exist and 20 do not.
        int position;
        // The rows limit the error to one occurrence, so that the writes and flushes of the undo
        // succeed.
        void (*arrange)(FailingCalls&);
        int message;
    } cases[] = {
        {"short write, then disk full", 258, 35,
         [](FailingCalls& c) { c.shortWrite = true, c.writeError = ENOSPC, c.writeErrors = 1; },
         failure::message::diskFull},
        {"short write, then I/O error", 258, 227,
         [](FailingCalls& c) { c.shortWrite = true, c.writeError = EIO, c.writeErrors = 1; },
         failure::message::deviceIoError},
        {"written whole, the flush fails", 258, 3,
         [](FailingCalls& c) { c.syncError = EIO, c.syncErrors = 1; },
         failure::message::deviceIoError},
        {"short write past the end, then disk full", 100, 131,
         [](FailingCalls& c) { c.shortWrite = true, c.writeError = ENOSPC, c.writeErrors = 1; },
         failure::message::diskFull},
        {"short write across the end, then disk full", 110, 99,
         [](FailingCalls& c) { c.shortWrite = true, c.writeError = EDQUOT, c.writeErrors = 1; },
         failure::message::diskFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("HALLFAME"), numbered(c.size));
        FailingCalls calls;
        app::HallOfFameFile file(calls);
        file.open(dir.file("HALLFAME"));
        // Set up only after the open, so that the faults strike the save and nothing before it.
        c.arrange(calls);
        EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(c.position, recordOf(0xA5)); }), c.message);
        file.close();
        // This compares the length too. In the row with 100 bytes, half a record at index 130
        // stretches the file to 146 bytes, and the undo has to cut it back to 100.
        EXPECT_EQ(readBytes(dir.file("HALLFAME")), numbered(c.size));
    }
}

// When the old bytes cannot be written back either, the report is the one
// the failure itself gives.
TEST(HallOfFameFileTest, AFailedUndoStillReportsTheFailure) {
    TempDir dir;
    writeBytes(dir.file("HALLFAME"), numbered(258));
    FailingCalls calls;
    app::HallOfFameFile file(calls);
    file.open(dir.file("HALLFAME"));
    // writeErrors keeps its -1, so after the half that is stored every further write fails,
    // including those that would put the old bytes back.
    calls.shortWrite = true, calls.writeError = ENOSPC;
    EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(3, recordOf(0xA5)); }),
              failure::message::diskFull);
}

// Before each save the name must still lead to the file that is open; the
// file that stands there now is never written.
TEST(HallOfFameFileTest, ASaveIntoAVanishedOrReplacedFileEndsInTheReport) {
    const struct {
        const char* what;
        // Changes the directory behind the back of the open file. It returns nothing because the
        // ASSERT macros can only be used in functions without a result.
        void (*change)(const TempDir&);
        int message;
        bool nameRemains;
    } cases[] = {
        {"deleted", [](const TempDir& d) { ASSERT_EQ(unlink(d.file("HALLFAME").c_str()), 0); },
         failure::message::pathNotFound, false},
        {"moved away",
         [](const TempDir& d) {
             ASSERT_EQ(rename(d.file("HALLFAME").c_str(), d.file("ELSEWHERE").c_str()), 0);
         },
         failure::message::pathNotFound, false},
        {"another file renamed over it",
         [](const TempDir& d) {
             writeBytes(d.file("NEW"), {1, 2, 3});
             ASSERT_EQ(rename(d.file("NEW").c_str(), d.file("HALLFAME").c_str()), 0);
         },
         failure::message::pathFileAccessError, true},
        {"a directory in its place",
         [](const TempDir& d) {
             ASSERT_EQ(unlink(d.file("HALLFAME").c_str()), 0);
             ASSERT_EQ(mkdir(d.file("HALLFAME").c_str(), 0755), 0);
         },
         failure::message::pathFileAccessError, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("HALLFAME"), numbered(258));
        app::HallOfFameFile file;
        file.open(dir.file("HALLFAME"));
        c.change(dir);
        // Remembers what a regular file under the name holds after the change. For a missing name
        // or a directory it stays empty and the comparison below is skipped.
        const auto standing = std::filesystem::exists(dir.file("HALLFAME")) &&
                                      std::filesystem::is_regular_file(dir.file("HALLFAME"))
                                  ? readBytes(dir.file("HALLFAME"))
                                  : std::vector<uint8_t>{};
        // The descriptor is still open and would take the write, so the refusal must come from
        // looking at the name again.
        EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(3, recordOf(0xA5)); }), c.message);
        file.close();
        EXPECT_EQ(std::filesystem::exists(dir.file("HALLFAME")), c.nameRemains);
        if (!standing.empty()) {
            EXPECT_EQ(readBytes(dir.file("HALLFAME")), standing);
        }
        // A file moved away is still the one behind the open descriptor; it must not receive the
        // record under its new name either.
        if (std::filesystem::exists(dir.file("ELSEWHERE"))) {
            EXPECT_EQ(readBytes(dir.file("ELSEWHERE")), numbered(258));
        }
    }
}

// Every open the file makes, with its flags.
class RecordingCalls : public dos::FileCalls {
  public:
    std::vector<int> openFlags;
    int open(const char* path, int flags, mode_t mode) override {
        // Noted before the real call, so opens that fail are in the list as well.
        openFlags.push_back(flags);
        return FileCalls::open(path, flags, mode);
    }
};

// A descriptor opened with O_PATH can neither read nor write, so its access mode does not count.
// Apart from that, anything but O_RDONLY is able to write.
bool mayWrite(int flags) {
    return (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// Only a regular file is ever opened for writing, and opening never creates
// a file: the type is checked first on a descriptor that cannot write.
TEST(HallOfFameFileTest, NothingButARegularFileIsOpenedForWriting) {
    const struct {
        const char* what;
        void (*make)(const TempDir&);
        // Zero is what fatalMessageOf gives when nothing was thrown, so here it means that the
        // open succeeds.
        int message;
    } cases[] = {
        {"a regular file", [](const TempDir& d) { writeBytes(d.file("HALLFAME"), numbered(258)); },
         0},
        {"a link to a regular file",
         [](const TempDir& d) {
             writeBytes(d.file("REAL"), numbered(258));
             ASSERT_EQ(symlink("REAL", d.file("HALLFAME").c_str()), 0);
         },
         0},
        {"a link to /dev/zero",
         [](const TempDir& d) { ASSERT_EQ(symlink("/dev/zero", d.file("HALLFAME").c_str()), 0); },
         failure::message::pathFileAccessError},
        {"a link to /dev/null",
         [](const TempDir& d) { ASSERT_EQ(symlink("/dev/null", d.file("HALLFAME").c_str()), 0); },
         failure::message::pathFileAccessError},
        {"a FIFO", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("HALLFAME").c_str(), 0644), 0); },
         failure::message::pathFileAccessError},
        {"a directory",
         [](const TempDir& d) { ASSERT_EQ(mkdir(d.file("HALLFAME").c_str(), 0755), 0); },
         failure::message::pathFileAccessError},
        {"nothing", [](const TempDir&) {}, failure::message::pathNotFound},
        {"a link to nothing",
         [](const TempDir& d) { ASSERT_EQ(symlink("TARGET", d.file("HALLFAME").c_str()), 0); },
         failure::message::pathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        RecordingCalls calls;
        app::HallOfFameFile file(calls);
        EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file("HALLFAME")); }), c.message);
        // Without at least one open the loop would check nothing and back() would have no element
        // to give.
        ASSERT_FALSE(calls.openFlags.empty());
        for (std::size_t i = 0; i < calls.openFlags.size(); ++i) {
            const int flags = calls.openFlags[i];
            EXPECT_EQ(flags & O_CREAT, 0) << "open " << i;
            EXPECT_EQ(flags & O_TRUNC, 0) << "open " << i;
            // An open that may write is accepted only for the rows with a regular file, and even
            // there never as the first open, because the type has to be looked at before.
            EXPECT_TRUE(!mayWrite(flags) || (c.message == 0 && i > 0)) << "open " << i;
        }
        if (c.message == 0) {
            EXPECT_TRUE(mayWrite(calls.openFlags.back()));
        }
        // Also reached after a refused open, so close() has to accept a file that is not open.
        file.close();
        // TARGET is what the dangling link points to. An open with O_CREAT would follow the link
        // and create it.
        EXPECT_FALSE(std::filesystem::exists(dir.file("TARGET")));
    }
}

// Something else put under the name between the type check and the open
// that may write: it is refused, and a file put there keeps its bytes.
TEST(HallOfFameFileTest, AFileSwappedInAfterTheCheckIsRefused) {
    class SwappingCalls : public dos::FileCalls {
      public:
        std::function<void()> swap;
        int open(const char* path, int flags, mode_t mode) override {
            // The type check uses O_PATH and passes untouched; the next open triggers the swap.
            // exchange() empties the function before it is called, so the swap happens once and
            // the real open follows directly.
            if ((flags & O_PATH) == 0 && swap) std::exchange(swap, nullptr)();
            return FileCalls::open(path, flags, mode);
        }
    };
    const struct {
        const char* what;
        void (*put)(const TempDir&);
    } cases[] = {
        {"another file",
         [](const TempDir& d) {
             writeBytes(d.file("OTHER"), {4, 5, 6});
             ASSERT_EQ(rename(d.file("OTHER").c_str(), d.file("HALLFAME").c_str()), 0);
         }},
        {"a FIFO",
         [](const TempDir& d) {
             ASSERT_EQ(unlink(d.file("HALLFAME").c_str()), 0);
             ASSERT_EQ(mkfifo(d.file("HALLFAME").c_str(), 0644), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("HALLFAME"), numbered(258));
        SwappingCalls calls;
        // Set before the open and run from inside it. It refers to this row and its directory,
        // both of which live until the row is finished.
        calls.swap = [&] { c.put(dir); };
        app::HallOfFameFile file(calls);
        EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file("HALLFAME")); }),
                  failure::message::pathFileAccessError);
        // Refusing is not enough: the descriptor obtained for the wrong file must not be kept as
        // the open one.
        EXPECT_FALSE(file.isOpen());
        // True only for the row that puts a regular file there; a FIFO has no bytes to compare,
        // and opening it to read could block.
        if (std::filesystem::is_regular_file(dir.file("HALLFAME"))) {
            EXPECT_EQ(readBytes(dir.file("HALLFAME")), (std::vector<uint8_t>{4, 5, 6}));
        }
    }
}

// The open that may write reaches the descriptor whose type was checked,
// not the name: a device renamed under the name exactly then is never
// opened for writing. Without /proc the open goes by name and a stranger
// found there is still refused.
TEST(HallOfFameFileTest, TheOpenThatMayWriteReachesTheCheckedDescriptor) {
    class CheckingCalls : public dos::FileCalls {
      public:
        bool withoutProc = false;
        std::function<void()> swap;
        // The descriptor last opened with O_PATH, the one whose type is checked. Its number is
        // needed to build the expected /proc path.
        int probe = -1;
        std::vector<std::string> writingPaths;
        std::vector<std::string> strangersOpened;  // for writing, and not a regular file
        int open(const char* path, int flags, mode_t mode) override {
            const std::string name = path;
            if ((flags & O_PATH) != 0) return probe = FileCalls::open(path, flags, mode);
            // Refused with ENOENT, as for a path that does not exist. It returns before the swap,
            // so the swap is saved for the later open by name and still falls between check and
            // open.
            if (withoutProc && name.starts_with("/proc/")) {
                errno = ENOENT;
                return -1;
            }
            if (swap) std::exchange(swap, nullptr)();
            // The real open comes after the swap, so it meets the changed name. A path below
            // /proc/self/fd leads to the file already held, whatever the name points to by now.
            const int fd = FileCalls::open(path, flags, mode);
            if (fd >= 0 && mayWrite(flags)) {
                writingPaths.push_back(name);
                struct stat status {};
                // The descriptor is examined and not the path, since the path may lead elsewhere
                // by now. A status that cannot be read counts as a stranger.
                if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
                    strangersOpened.push_back(name);
                }
            }
            return fd;
        }
    };
    const struct {
        const char* what;
        bool withoutProc;
        void (*put)(const TempDir&);  // under the name after the check; none
        int message;
    } cases[] = {
        {"nothing changes", false, nullptr, 0},
        {"/dev/null renamed over it", false,
         [](const TempDir& d) {
             ASSERT_EQ(symlink("/dev/null", d.file("NULL").c_str()), 0);
             ASSERT_EQ(rename(d.file("NULL").c_str(), d.file("HALLFAME").c_str()), 0);
         },
         failure::message::pathFileAccessError},
        {"another file renamed over it", false,
         [](const TempDir& d) {
             writeBytes(d.file("OTHER"), {4, 5, 6});
             ASSERT_EQ(rename(d.file("OTHER").c_str(), d.file("HALLFAME").c_str()), 0);
         },
         failure::message::pathFileAccessError},
        {"no /proc, nothing changes", true, nullptr, 0},
        {"no /proc, another file renamed over it", true,
         [](const TempDir& d) {
             writeBytes(d.file("OTHER"), {4, 5, 6});
             ASSERT_EQ(rename(d.file("OTHER").c_str(), d.file("HALLFAME").c_str()), 0);
         },
         failure::message::pathFileAccessError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("HALLFAME"), numbered(258));
        CheckingCalls calls;
        calls.withoutProc = c.withoutProc;
        // Rows without a change leave the function empty. Wrapping the null pointer in a lambda
        // would make swap look set and call through null.
        if (c.put) calls.swap = [&] { c.put(dir); };
        app::HallOfFameFile file(calls);
        EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file("HALLFAME")); }), c.message);
        // In the rows with a swap the writing open succeeds, yet the file must end up closed,
        // because the name no longer leads to what was checked.
        EXPECT_EQ(file.isOpen(), c.message == 0);
        EXPECT_EQ(calls.strangersOpened, std::vector<std::string>{});
        // Holds for refused rows too: exactly one open gained write access, and the next check
        // tells by which path.
        ASSERT_EQ(calls.writingPaths.size(), 1u);
        const std::string checked = "/proc/self/fd/" + std::to_string(calls.probe);
        EXPECT_EQ(calls.writingPaths[0], c.withoutProc ? dir.file("HALLFAME") : checked);
        if (c.message == 0) {
            // A file opened through /proc must also read and save normally, so the accepted rows
            // go on to do both.
            EXPECT_EQ(file.readRecord(3).toBytes()[0], numbered(258)[2]);
            file.writeRecord(3, recordOf(0x11));
            file.close();
            EXPECT_EQ(readBytes(dir.file("HALLFAME"))[2], 0x11);
        }
    }
}

}  // namespace

namespace {

// Another program (the game, which takes no lock) writes a record while the
// editor shows it: the save must not write the old values back over it.
TEST(HallOfFameFileTest, ASaveOverAnotherProgramsChangeIsRefusedAndTheChangeStays) {
    // Plays the other program with a descriptor of its own, going round the file class so that the
    // class learns nothing of the write.
    const auto writeElsewhere = [](const std::string& path, off_t offset, uint8_t fill) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::vector<uint8_t> bytes(32, fill);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), 32);
        ::close(fd);
    };
    const struct {
        const char* what;
        bool savedFirst;    // an earlier save of the same record by this editor
        off_t changedAt;    // where the other program writes, after the read or that save
        uint8_t otherFill;  // what it writes
        bool refused;
    } cases[] = {
        {"the record read has changed", false, 2, 0x11, true},
        {"the record saved has changed since", true, 2, 0x11, true},
        {"another record has changed", false, 34, 0x11, false},
        {"the same bytes written again", false, 2, 0x00, false},
        {"nothing changed after a save", true, 2, 0xC3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("HALLFAME");
        std::vector<uint8_t> original = numbered(258);
        // Pilot 1's record is set to zeros so that a row can write the very bytes the editor has
        // read, by filling with 0x00.
        std::fill(original.begin() + 2, original.begin() + 34, 0x00);
        writeBytes(path, original);
        app::HallOfFameFile file;
        file.open(path);
        // This read gives the save something to compare with; the record on disk is held against
        // it before being replaced.
        file.readRecord(3);
        // After a save the comparison must be with the saved bytes. Against those first read, the
        // editor's own 0xC3 block would look like a stranger's change.
        if (c.savedFirst) file.writeRecord(3, recordOf(0xC3));
        writeElsewhere(path, c.changedAt, c.otherFill);
        // Taken after the other program's write, so both branches demand that this write survives.
        const auto changed = readBytes(path);
        if (c.refused) {
            EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(3, recordOf(0xA5)); }),
                      failure::message::permissionDenied);
            EXPECT_EQ(readBytes(path), changed);  // the other program's change stays
        } else {
            file.writeRecord(3, recordOf(0xA5));
            // Index 34 belongs to pilot 2, so a change there must neither block the save of pilot
            // 1 nor be lost by it. The check concerns the record's bytes and not the file as a
            // whole.
            auto expected = changed;
            std::fill(expected.begin() + 2, expected.begin() + 34, 0xA5);
            EXPECT_EQ(readBytes(path), expected);
        }
        file.close();
    }
}

TEST(HallOfFameFileTest, ASecondLockOnTheFileIsRefusedAsPermissionDenied) {
    TempDir dir;
    const std::string path = dir.file("HALLFAME");
    writeBytes(path, numbered(258));
    app::HallOfFameFile first;
    // The lock is taken before the open, so a second editor is turned away before it has the file
    // open.
    first.lock(path);
    first.open(path);
    app::HallOfFameFile second;
    // Both objects live in this one process, so the lock must also keep them apart from each other
    // and not just from other processes.
    EXPECT_EQ(fatalMessageOf([&] { second.lock(path); }), failure::message::permissionDenied);
    first.close();  // lets the lock go
    // The same object that was refused must be able to try again once the lock is free.
    second.lock(path);
    second.open(path);
    second.close();

    // The file opened must be the one locked, not one renamed over it since.
    app::HallOfFameFile third;
    third.lock(path);
    // The new file has the same bytes as the locked one, so only its identity can tell them apart.
    writeBytes(dir.file("NEW"), numbered(258));
    ASSERT_EQ(rename(dir.file("NEW").c_str(), path.c_str()), 0);
    EXPECT_EQ(fatalMessageOf([&] { third.open(path); }), failure::message::pathFileAccessError);
}

}  // namespace

namespace {

// What a failure knows of its cause, beyond its message: the program says it
// in plain words once the report is gone.
TEST(HallOfFameFileTest, AFailureCarriesWhatIsKnownOfItsCause) {
    using failure::Cause;
    using Act = std::function<void(const TempDir&, app::HallOfFameFile&)>;
    // The usual course of a session. A directory or FIFO already fails at the open, while a
    // read-only file passes open and read and fails at the save.
    const Act openAndSave = [](const TempDir& d, app::HallOfFameFile& file) {
        file.open(d.file("HALLFAME"));
        file.readRecord(3);
        file.writeRecord(3, recordOf(9));
    };
    const struct {
        const char* what;
        void (*arrange)(const TempDir&, FailingCalls&);
        Act act;
        // Finer than the message: a read-only file and a directory give the same message but
        // different causes.
        Cause cause;
    } cases[] = {
        {"a directory",
         [](const TempDir& d, FailingCalls&) {
             // The loop has already put a regular file there, which must go before something else
             // can take the name.
             std::filesystem::remove(d.file("HALLFAME"));
             ASSERT_EQ(mkdir(d.file("HALLFAME").c_str(), 0755), 0);
         },
         openAndSave, Cause::directory},
        {"a FIFO",
         [](const TempDir& d, FailingCalls&) {
             std::filesystem::remove(d.file("HALLFAME"));
             ASSERT_EQ(mkfifo(d.file("HALLFAME").c_str(), 0644), 0);
         },
         openAndSave, Cause::notRegularFile},
        {"a read-only file",
         [](const TempDir&, FailingCalls& c) {
             c.refusedAccess = {O_RDWR, O_WRONLY};
         },
         openAndSave, Cause::readOnlyFile},
        {"a read-only disk",
         [](const TempDir&, FailingCalls& c) {
             c.refusedAccess = {O_RDWR, O_WRONLY};
             c.refusal = EROFS;
         },
         openAndSave, Cause::readOnlyDisk},
        {"a full disk", [](const TempDir&, FailingCalls& c) { c.writeError = ENOSPC; }, openAndSave,
         Cause::diskFull},
        {"a full disk at the flush", [](const TempDir&, FailingCalls& c) { c.syncError = ENOSPC; },
         openAndSave, Cause::diskFull},
        {"an I/O error", [](const TempDir&, FailingCalls& c) { c.writeError = EIO; }, openAndSave,
         Cause::unknown},
        {"a quota", [](const TempDir&, FailingCalls& c) { c.writeError = EDQUOT; }, openAndSave,
         Cause::diskFull},
        // Reported as a full disk, as DOS did, but the disk may have room.
        {"a file size limit", [](const TempDir&, FailingCalls& c) { c.writeError = EFBIG; },
         openAndSave, Cause::unknown},
        {"another program's change", [](const TempDir&, FailingCalls&) {},
         [](const TempDir& d, app::HallOfFameFile& file) {
             file.open(d.file("HALLFAME"));
             file.readRecord(3);
             auto changed = numbered(258);
             // Flipping all bits of the record's first byte is certain to make it differ from what
             // was read.
             changed[2] ^= 0xFF;
             writeBytes(d.file("HALLFAME"), changed);
             file.writeRecord(3, recordOf(9));
         },
         Cause::changedByAnotherProgram},
        {"another file renamed over it", [](const TempDir&, FailingCalls&) {},
         [](const TempDir& d, app::HallOfFameFile& file) {
             file.open(d.file("HALLFAME"));
             // Holds the same bytes as the original, so the cause cannot come from a comparison of
             // contents.
             writeBytes(d.file("NEW"), numbered(258));
             ASSERT_EQ(rename(d.file("NEW").c_str(), d.file("HALLFAME").c_str()), 0);
             file.writeRecord(3, recordOf(9));
         },
         Cause::renamedOrRemoved},
        {"removed", [](const TempDir&, FailingCalls&) {},
         [](const TempDir& d, app::HallOfFameFile& file) {
             file.open(d.file("HALLFAME"));
             ASSERT_EQ(unlink(d.file("HALLFAME").c_str()), 0);
             file.writeRecord(3, recordOf(9));
         },
         Cause::renamedOrRemoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("HALLFAME"), numbered(258));
        FailingCalls calls;
        // The faults are in place before the open, unlike in the undo test, because several rows
        // concern the open itself.
        c.arrange(dir, calls);
        app::HallOfFameFile file(calls);
        try {
            c.act(dir, file);
            // An act that finishes without throwing would otherwise pass unnoticed, as the cause
            // is only checked in the handler.
            ADD_FAILURE() << "no failure";
        } catch (const failure::FatalError& error) {
            EXPECT_EQ(error.cause(), c.cause);
        }
    }
}

// Another hofedit's lock names the process that holds it.
TEST(HallOfFameFileTest, ALockHeldElsewhereNamesItsProcess) {
    TempDir dir;
    writeBytes(dir.file("HALLFAME"), numbered(258));
    // Takes the lock directly, without a hall of fame file, to stand for another running editor.
    dos::FileLock other;
    ASSERT_EQ(other.takeExclusive(dir.file("HALLFAME")), dos::FileLock::Outcome::taken);
    app::HallOfFameFile file;
    try {
        file.lock(dir.file("HALLFAME"));
        ADD_FAILURE() << "locked";
    } catch (const failure::FatalError& error) {
        EXPECT_EQ(error.messageNumber(), failure::message::permissionDenied);
        EXPECT_EQ(error.cause(), failure::Cause::heldByAnotherHofedit);
        // The lock is held by this very test process, so its own number is the one expected.
        EXPECT_EQ(error.process(), getpid());
    }
}

}  // namespace
