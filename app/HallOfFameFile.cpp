#include "app/HallOfFameFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>

#include "dos/ErrnoMessages.h"
#include "dos/RegularFile.h"
#include "failure/FatalError.h"

namespace app {

namespace {
using failure::Cause;
using failure::fail;
namespace message = failure::message;

constexpr failure::ErrorLocation openFileAt{0x1A2F, 0x0043};
constexpr failure::ErrorLocation readRecordAt{0x1A2F, 0x00B8};
constexpr failure::ErrorLocation writeRecordAt{0x1A2F, 0x0127};

}  // namespace

HallOfFameFile::~HallOfFameFile() {
    if (fd_ >= 0) calls_.close(fd_);
}

void HallOfFameFile::lock(const std::string& path) {
    if (lock_.takeExclusive(path) == dos::FileLock::Outcome::heldElsewhere)
        fail(message::permissionDenied, openFileAt, Cause::heldByAnotherHofedit,
             lock_.holder(path));
}

void HallOfFameFile::open(const std::string& path) {
    // The first access granted: a disk that cannot be written to, or a file
    // its permissions let no one write, is opened for reading only.
    using Access = dos::FileCalls::Access;
    const dos::RegularFile file = dos::openRegularFile(
        calls_, path, {Access::readWrite, Access::writeOnly, Access::readOnly});
    readOnly_ = file.access == Access::readOnly;
    if (file.firstError != 0) writeProtected_ = dos::writeProtected(file.firstError);
    using Outcome = dos::RegularFile::Outcome;
    switch (file.outcome) {
        case Outcome::opened:
            break;
        case Outcome::cannotCheck:
        case Outcome::cannotOpen:
            fail(dos::messageForOpenError(file.error), openFileAt);
        case Outcome::typeUnknown:
        case Outcome::notRegular:
        case Outcome::notExpected:
            fail(message::pathFileAccessError, openFileAt,
                 S_ISDIR(file.checked.st_mode) ? Cause::directory : Cause::notRegularFile);
        case Outcome::replaced:
            fail(message::pathFileAccessError, openFileAt, Cause::renamedOrRemoved);
    }
    // The name must still lead to the file opened, or a save would go where nobody looks.
    const struct stat& status = file.checked;
    struct stat named {};
    if (calls_.stat(path.c_str(), &named) != 0 || named.st_dev != status.st_dev ||
        named.st_ino != status.st_ino) {
        calls_.close(file.fd);
        fail(message::pathFileAccessError, openFileAt, Cause::renamedOrRemoved);
    }
    // The lock is on the file found at start; one put there since is not it.
    if (lock_.held() && (status.st_dev != lock_.device() || status.st_ino != lock_.inode())) {
        calls_.close(file.fd);
        fail(message::pathFileAccessError, openFileAt, Cause::renamedOrRemoved);
    }
    calls_.makeBlocking(file.fd);
    fd_ = file.fd;
    path_ = path;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    sizeWhenOpened_ = size_ = status.st_size;
}

PilotRecord HallOfFameFile::readRecord(int32_t position) {
    RecordBytes bytes{};
    if (const int failed = readAt(position - 1, bytes)) fail(failed, readRecordAt);
    known_[position - 1] = bytes;
    return PilotRecord::fromBytes(bytes);
}

void HallOfFameFile::writeRecord(int32_t position, const PilotRecord& record) {
    checkNameLeadsHere();
    // As a write-protected disk refuses the write itself, not the file's access.
    if (writeProtected_) fail(message::permissionDenied, writeRecordAt, Cause::readOnlyDisk);
    const off_t offset = position - 1;
    // What is there now, to put back should the write fail part way.
    struct stat before {};
    if (calls_.fstat(fd_, &before) != 0) fail(dos::messageForTransferError(errno), writeRecordAt);
    RecordBytes old{};
    if (const int failed = readAt(offset, old)) fail(failed, writeRecordAt);
    // Another program changed the record since: its change stays.
    if (const auto known = known_.find(offset); known != known_.end() && known->second != old)
        fail(message::permissionDenied, writeRecordAt, Cause::changedByAnotherProgram);

    const RecordBytes bytes = record.toBytes();
    std::size_t written = 0;
    errno = 0;
    int failed = writeAt(offset, bytes, written);
    if (failed == 0) failed = flush();
    if (failed != 0) {
        // A write that stores nothing, without a word why, is a full disk too.
        const bool noRoom = dos::noRoom(errno) || (failed == message::diskFull && errno == 0);
        if (written > 0) undoWrite(offset, old, before.st_size, written);
        // Opened for reading only, as its permissions allow no more.
        fail(failed, writeRecordAt,
             readOnly_ ? Cause::readOnlyFile
             : noRoom  ? Cause::diskFull
                       : Cause::unknown);
    }
    known_[offset] = bytes;
    size_ = std::max<off_t>(before.st_size, offset + static_cast<off_t>(bytes.size()));
}

// A name that is gone, or that leads to another file now, would take the
// save somewhere the user will never find it.
void HallOfFameFile::checkNameLeadsHere() {
    struct stat named {};
    if (calls_.stat(path_.c_str(), &named) != 0) {
        fail(dos::messageForOpenError(errno), writeRecordAt, Cause::renamedOrRemoved);
    }
    if (named.st_dev != device_ || named.st_ino != inode_) {
        fail(message::pathFileAccessError, writeRecordAt, Cause::renamedOrRemoved);
    }
}

int HallOfFameFile::readAt(off_t offset, RecordBytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = calls_.pread(fd_, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (got < 0) {
            if (dos::interrupted(errno)) continue;
            return dos::messageForTransferError(errno);
        }
        if (got == 0) break;  // end of file: the rest stays 0
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int HallOfFameFile::writeAt(off_t offset, std::span<const uint8_t> bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t put = calls_.pwrite(fd_, bytes.data() + written, bytes.size() - written,
                                          offset + static_cast<off_t>(written));
        if (put < 0) {
            if (dos::interrupted(errno)) continue;
            return dos::messageForTransferError(errno);
        }
        if (put == 0) return message::diskFull;
        written += static_cast<std::size_t>(put);
    }
    return 0;
}

// A save is only a save once it survives a crash or power loss.
int HallOfFameFile::flush() {
    if (calls_.fsync(fd_) == 0 || dos::flushUnsupported(errno)) return 0;
    return dos::messageForTransferError(errno);
}

// Puts back the bytes the record had and the file's old length. A failure
// here leaves the report as it is: the backup still holds the original.
void HallOfFameFile::undoWrite(off_t offset, const RecordBytes& old, off_t oldSize,
                               std::size_t written) {
    // Only the bytes that were there go back; past them, the old length.
    const auto existed = static_cast<std::size_t>(
        std::clamp<off_t>(oldSize - offset, 0, static_cast<off_t>(old.size())));
    std::size_t rewritten = 0;
    if (writeAt(offset, std::span(old).first(existed), rewritten) != 0) return;
    const bool grew = offset + static_cast<off_t>(written) > oldSize;
    if (grew && calls_.ftruncate(fd_, oldSize) != 0) return;
    flush();
}

void HallOfFameFile::close() {
    lock_.release();
    known_.clear();
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    calls_.close(fd);
}

}  // namespace app
