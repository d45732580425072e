#include "app/HallOfFameFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"

namespace app {

namespace {
using failure::fail;
namespace message = failure::message;

constexpr failure::ErrorLocation openFileAt{0x1A2F, 0x0043};
constexpr failure::ErrorLocation readRecordAt{0x1A2F, 0x00B8};
constexpr failure::ErrorLocation writeRecordAt{0x1A2F, 0x0127};

// Opening /proc/self/fd/N reopens the very file that descriptor N refers to.
#if defined(O_PATH) && defined(__linux__)
constexpr bool procReopensDescriptors = true;
#else
constexpr bool procReopensDescriptors = false;
#endif

bool accessRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}
}  // namespace

HallOfFameFile::~HallOfFameFile() {
    if (fd_ >= 0) calls_.close(fd_);
}

void HallOfFameFile::open(const std::string& path) {
    // The type is checked on a descriptor that can neither write, nor block
    // on a FIFO, nor wake a device.
#ifdef O_PATH
    constexpr int probeFlags = O_PATH | O_CLOEXEC;
#else
    constexpr int probeFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif
    const int probe = calls_.open(path.c_str(), probeFlags, 0);
    if (probe < 0) fail(dos::messageForOpenError(errno), openFileAt);
    struct stat checked {};
    const bool regular = calls_.fstat(probe, &checked) == 0 && S_ISREG(checked.st_mode);
    if (!regular) {
        calls_.close(probe);
        fail(message::pathFileAccessError, openFileAt);
    }
    int error = 0;
    const int fd = openChecked(probe, path, error);
    calls_.close(probe);
    if (fd < 0) fail(dos::messageForOpenError(error), openFileAt);
    // The file opened must be the one checked, not one put there since, and
    // the name must still lead to it, or a save would go where nobody looks.
    struct stat status {};
    struct stat named {};
    if (calls_.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != checked.st_dev || status.st_ino != checked.st_ino ||
        calls_.stat(path.c_str(), &named) != 0 || named.st_dev != status.st_dev ||
        named.st_ino != status.st_ino) {
        calls_.close(fd);
        fail(message::pathFileAccessError, openFileAt);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

// Opens the file behind the checked descriptor in the first access mode
// granted. Linux's /proc reopens exactly the checked inode, so nothing renamed
// under the name since can be opened for writing; without it (no /proc, or
// elsewhere) the open goes by name, and the caller's identity check refuses
// a stranger.
int HallOfFameFile::openChecked(int probe, const std::string& path, int& error) {
    // O_NONBLOCK still guards the open by name against a FIFO put there since.
    constexpr int common = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const std::string checkedInode = "/proc/self/fd/" + std::to_string(probe);
    bool viaProc = procReopensDescriptors;
    for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
        int fd = -1;
        if (viaProc) {
            fd = calls_.open(checkedInode.c_str(), access | common, 0);
            // No /proc here: only the open by name is left.
            if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) viaProc = false;
        }
        if (!viaProc) fd = calls_.open(path.c_str(), access | common, 0);
        if (fd >= 0) return fd;
        error = errno;
        // A disk that cannot be written to is opened for reading only.
        if (access == O_RDWR) writeProtected_ = error == EROFS;
        if (!accessRefused(error)) return -1;
    }
    return -1;
}

PilotRecord HallOfFameFile::readRecord(int32_t position) {
    RecordBytes bytes{};
    if (const int failed = readAt(position - 1, bytes)) fail(failed, readRecordAt);
    return PilotRecord::fromBytes(bytes);
}

void HallOfFameFile::writeRecord(int32_t position, const PilotRecord& record) {
    checkNameLeadsHere();
    // As a write-protected disk refuses the write itself, not the file's access.
    if (writeProtected_) fail(message::permissionDenied, writeRecordAt);
    const off_t offset = position - 1;
    // What is there now, to put back should the write fail part way.
    struct stat before {};
    if (calls_.fstat(fd_, &before) != 0) fail(dos::messageForTransferError(errno), writeRecordAt);
    RecordBytes old{};
    if (const int failed = readAt(offset, old)) fail(failed, writeRecordAt);

    std::size_t written = 0;
    int failed = writeAt(offset, record.toBytes(), written);
    if (failed == 0) failed = flush();
    if (failed != 0) {
        if (written > 0) undoWrite(offset, old, before.st_size, written);
        fail(failed, writeRecordAt);
    }
}

// A name that is gone, or that leads to another file now, would take the
// save somewhere the user will never find it.
void HallOfFameFile::checkNameLeadsHere() {
    struct stat named {};
    if (calls_.stat(path_.c_str(), &named) != 0) {
        fail(dos::messageForOpenError(errno), writeRecordAt);
    }
    if (named.st_dev != device_ || named.st_ino != inode_) {
        fail(message::pathFileAccessError, writeRecordAt);
    }
}

int HallOfFameFile::readAt(off_t offset, RecordBytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = calls_.pread(fd_, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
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
            if (errno == EINTR) continue;
            return dos::messageForTransferError(errno);
        }
        if (put == 0) return message::diskFull;
        written += static_cast<std::size_t>(put);
    }
    return 0;
}

// A save is only a save once it survives a crash or power loss.
int HallOfFameFile::flush() {
    if (calls_.fsync(fd_) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS) return 0;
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
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    calls_.close(fd);
}

}  // namespace app
