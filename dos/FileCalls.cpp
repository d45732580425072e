#include "dos/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dos {

namespace {

// Opening /proc/self/fd/N reopens the very file that descriptor N refers to.
#if defined(O_PATH) && defined(__linux__)
constexpr bool procReopensDescriptors = true;
constexpr int checkFlags = O_PATH | O_CLOEXEC;
#else
constexpr bool procReopensDescriptors = false;
constexpr int checkFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif

int accessFlags(FileCalls::Access access) {
    switch (access) {
        case FileCalls::Access::readWrite:
            return O_RDWR;
        case FileCalls::Access::writeOnly:
            return O_WRONLY;
        case FileCalls::Access::readOnly:
            break;
    }
    return O_RDONLY;
}

}  // namespace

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
int FileCalls::stat(const char* path, struct stat* status) {
    return ::stat(path, status);
}
int FileCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int FileCalls::close(int fd) {
    return ::close(fd);
}

int FileCalls::openForCheck(const char* path) {
    return open(path, checkFlags, 0);
}

// Without /proc (not mounted, or not Linux) only the open by name is left,
// and the caller's identity check refuses a stranger found there.
int FileCalls::reopen(int checked, const char* path, Access access) {
    // O_NONBLOCK still guards the open by name against a FIFO put there since.
    const int flags = accessFlags(access) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (procReopensDescriptors) {
        const std::string checkedFile = "/proc/self/fd/" + std::to_string(checked);
        const int fd = open(checkedFile.c_str(), flags, 0);
        if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    }
    return open(path, flags, 0);
}

void FileCalls::makeBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int FileCalls::lockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB);
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

}  // namespace dos
