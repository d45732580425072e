/*
 * Passes file operations on to the system calls, which report failure through their result and
 * errno. A file is opened in two stages: openForCheck gives a descriptor to examine, reopen turns
 * it into one for reading or writing, and makeBlocking then clears the O_NONBLOCK that reopen set.
 * lockExclusive tries for a lock without waiting, and lockHolder looks up which process has it.
 */
#include "dos/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace dos {

namespace {

// Opening /proc/self/fd/N reopens the very file that descriptor N refers to.
#if defined(O_PATH) && defined(__linux__)
constexpr bool procReopensDescriptors = true;
// An O_PATH descriptor can be examined with fstat but not read, and getting one needs no read
// permission on the file itself.
constexpr int checkFlags = O_PATH | O_CLOEXEC;
#else
constexpr bool procReopensDescriptors = false;
// This is a real open for reading, so O_NONBLOCK keeps a FIFO without a writer from stalling it,
// and O_NOCTTY keeps a terminal from becoming the controlling one.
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
        // Just these two errors can mean that the /proc path is missing. Another one, such as
        // EACCES, is the file's own answer and is returned with errno intact.
        if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    }
    return open(path, flags, 0);
}

void FileCalls::makeBlocking(int fd) {
    // F_SETFL replaces the status flags as a set, so they are read first and the others, such as
    // O_APPEND, written back.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int FileCalls::lockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB);
}

// Returns 0 when no holder can be named: the path or the lock list cannot be read, or no line
// matches.
long FileCalls::lockHolder(const char* path) {
#ifdef __linux__
    struct stat status {};
    if (::stat(path, &status) != 0) return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; "->" marks a waiter.
        std::istringstream fields(line);
        std::string number, kind, advisory, access, file;
        long pid = 0;
        // A waiter's line has "->" where the kind is expected, so it is skipped here too.
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> advisory >> access >> pid >> file)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // The device numbers are hexadecimal and the inode decimal: "08:01:1234" gives major 8,
        // minor 1, inode 1234.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (inode == status.st_ino && major == ::major(status.st_dev) &&
            minor == ::minor(status.st_dev) && pid > 0)
            return pid;
    }
#else
    (void)path;
#endif
    return 0;
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

}  // namespace dos
