#include "app/HallOfFameFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"

namespace app {

namespace {
using failure::fail;
namespace message = failure::message;

constexpr failure::ErrorLocation openFileAt{0x1A2F, 0x0043};
constexpr failure::ErrorLocation readRecordAt{0x1A2F, 0x00B8};
constexpr failure::ErrorLocation writeRecordAt{0x1A2F, 0x0127};

bool accessRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}
}  // namespace

HallOfFameFile::~HallOfFameFile() {
    if (fd_ >= 0) calls_.close(fd_);
}

void HallOfFameFile::open(const std::string& path) {
    // O_NONBLOCK keeps a FIFO planted under the name from hanging the open;
    // anything but a regular file is then refused like a directory.
    constexpr int common = O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    int error = 0;
    for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
        fd = calls_.open(path.c_str(), access | common, 0666);
        if (fd >= 0) break;
        error = errno;
        if (!accessRefused(error) && error != EISDIR) break;
    }
    if (fd < 0) fail(dos::messageForOpenError(error), openFileAt);
    struct stat status {};
    if (calls_.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        calls_.close(fd);
        fail(message::pathFileAccessError, openFileAt);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
}

PilotRecord HallOfFameFile::readRecord(int32_t position) {
    std::array<uint8_t, PilotRecord::size> bytes{};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = calls_.pread(fd_, bytes.data() + done, bytes.size() - done,
                                         position - 1 + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(dos::messageForTransferError(errno), readRecordAt);
        }
        if (got == 0) break;  // end of file: the rest stays 0
        done += static_cast<std::size_t>(got);
    }
    return PilotRecord::fromBytes(bytes);
}

void HallOfFameFile::writeRecord(int32_t position, const PilotRecord& record) {
    const auto bytes = record.toBytes();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = calls_.pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                          position - 1 + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR) continue;
            fail(dos::messageForTransferError(errno), writeRecordAt);
        }
        if (put == 0) fail(message::diskFull, writeRecordAt);
        done += static_cast<std::size_t>(put);
    }
    // A save is only a save once it survives a crash or power loss.
    if (calls_.fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
        fail(dos::messageForTransferError(errno), writeRecordAt);
    }
}

void HallOfFameFile::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    calls_.close(fd);
}

}  // namespace app
