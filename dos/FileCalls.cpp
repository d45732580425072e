#include "dos/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dos/FatalError.h"

namespace dos {

int FileCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t FileCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
ssize_t FileCalls::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return ::pwrite(fd, buffer, count, offset);
}
int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int FileCalls::fstat(int fd, struct stat* status) {
    return ::fstat(fd, status);
}
int FileCalls::close(int fd) {
    return ::close(fd);
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

namespace {
// Errors common to opening and transferring: the disk itself failing.
int deviceMessage(int error) {
    switch (error) {
        case EIO:
            return message::deviceIoError;
        case ENXIO:
        case ENODEV:
            return message::deviceUnavailable;
        case ENOMEDIUM:
            return message::diskNotReady;
        case EMEDIUMTYPE:
            return message::diskMediaError;
        case EAGAIN:
        case ETXTBSY:
            return message::permissionDenied;  // locked or in use elsewhere
        default:
            return 0;
    }
}
}  // namespace

int messageForOpenError(int error) {
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP)
        return message::pathNotFound;
    if (int device = deviceMessage(error)) return device;
    return message::pathFileAccessError;
}

int messageForTransferError(int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) return message::diskFull;
    if (error == EROFS) return message::permissionDenied;  // a write-protected disk
    if (int device = deviceMessage(error)) return device;
    return message::pathFileAccessError;
}

}  // namespace dos
