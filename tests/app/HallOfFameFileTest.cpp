#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "FatalMessage.h"
#include "TempDir.h"
#include "app/HallOfFameFile.h"
#include "failure/FatalError.h"

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

std::vector<uint8_t> numbered(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

using testing_support::fatalMessageOf;

app::PilotRecord recordOf(uint8_t fill) {
    std::array<uint8_t, 32> bytes;
    bytes.fill(fill);
    return app::PilotRecord::fromBytes(bytes);
}

TEST(PilotRecordTest, LayoutIsLittleEndianWithoutGaps) {
    std::array<uint8_t, 32> bytes{};
    bytes[0] = 'J';
    bytes[22] = 0x78, bytes[23] = 0x56, bytes[24] = 0x34, bytes[25] = 0x92;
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
    EXPECT_EQ(record.toBytes(), bytes);
}

TEST(HallOfFameFileTest, RecordsAtTheirPositionsAndNothingElseTouched) {
    TempDir dir;
    const auto original = numbered(300);
    writeBytes(dir.file("HALLFAME"), original);
    app::HallOfFameFile file;
    file.open(dir.file("HALLFAME"));
    for (int pilot = 1; pilot <= 8; ++pilot) {
        const int position = 3 + 32 * (pilot - 1);
        const auto bytes = file.readRecord(position).toBytes();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), original.begin() + position - 1))
            << "pilot " << pilot;
    }
    file.writeRecord(227, recordOf(0xEE));
    file.writeRecord(3, recordOf(0xDD));
    file.close();
    auto expected = original;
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
    const auto fourth = file.readRecord(99).toBytes();
    EXPECT_EQ(fourth[0], original[98]);
    EXPECT_EQ(fourth[1], original[99]);
    EXPECT_TRUE(std::all_of(fourth.begin() + 2, fourth.end(), [](uint8_t b) { return b == 0; }));
    for (int position : {131, 163, 195, 227})
        EXPECT_EQ(file.readRecord(position), app::PilotRecord{});
    file.writeRecord(131, recordOf(0x55));
    file.close();
    const auto grown = readBytes(dir.file("HALLFAME"));
    ASSERT_EQ(grown.size(), 162u);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), grown.begin()));
}

TEST(HallOfFameFileTest, DirectoriesAndFifosAreRefusedWithoutHanging) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0644), 0);
    for (const char* name : {"HALLFAME", "PIPE"}) {
        app::HallOfFameFile file;
        EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file(name)); }),
                  failure::message::pathFileAccessError)
            << name;
    }
    app::HallOfFameFile file;
    EXPECT_EQ(fatalMessageOf([&] { file.open(dir.file("missing/HALLFAME")); }),
              failure::message::pathNotFound);
}

// A disk that fails the way the test asks.
class FailingCalls : public dos::FileCalls {
  public:
    std::vector<int> refusedAccess;  // O_RDWR, O_WRONLY, O_RDONLY refused with EACCES
    int writeError = 0;
    bool shortWrite = false;
    int readError = 0;
    int syncError = 0;

    int open(const char* path, int flags, mode_t mode) override {
        for (int access : refusedAccess) {
            if ((flags & O_ACCMODE) == access) {
                errno = EACCES;
                return -1;
            }
        }
        return FileCalls::open(path, flags, mode);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override {
        if (shortWrite) {
            shortWrite = false;
            return FileCalls::pwrite(fd, buffer, count / 2, offset);
        }
        if (writeError) {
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
        if (syncError) {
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
    readOnly.refusedAccess = {O_RDWR, O_WRONLY};
    app::HallOfFameFile file(readOnly);
    file.open(dir.file("HALLFAME"));
    EXPECT_EQ(file.readRecord(3).toBytes()[0], numbered(258)[2]);  // browsing works
    EXPECT_EQ(fatalMessageOf([&] { file.writeRecord(3, recordOf(1)); }),
              failure::message::pathFileAccessError);

    FailingCalls writeOnly;
    writeOnly.refusedAccess = {O_RDWR};
    app::HallOfFameFile writable(writeOnly);
    writable.open(dir.file("HALLFAME"));
    EXPECT_EQ(fatalMessageOf([&] { writable.readRecord(3); }),
              failure::message::pathFileAccessError);

    FailingCalls none;
    none.refusedAccess = {O_RDWR, O_WRONLY, O_RDONLY};
    app::HallOfFameFile refused(none);
    EXPECT_EQ(fatalMessageOf([&] { refused.open(dir.file("HALLFAME")); }),
              failure::message::pathFileAccessError);
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), numbered(258));
}

TEST(HallOfFameFileTest, DiskFailuresBecomeTheirMessages) {
    const struct {
        const char* what;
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
        const int message = fatalMessageOf([&] {
            file.readRecord(3);
            file.writeRecord(3, recordOf(9));
        });
        EXPECT_EQ(message, c.message) << c.what;
    }
}

}  // namespace
