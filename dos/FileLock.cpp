#include "dos/FileLock.h"

#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace dos {

FileLock::Outcome FileLock::takeExclusive(const std::string& path) {
    release();
    const int probe = calls_.openForCheck(path.c_str());
    if (probe < 0) return Outcome::notTaken;
    struct stat checked {};
    if (calls_.fstat(probe, &checked) != 0 || !S_ISREG(checked.st_mode)) {
        calls_.close(probe);
        return Outcome::notTaken;
    }
    // Any access mode serves for the lock.
    int fd = -1;
    for (const auto access : {FileCalls::Access::readOnly, FileCalls::Access::writeOnly}) {
        fd = calls_.reopen(probe, path.c_str(), access);
        if (fd >= 0) break;
    }
    calls_.close(probe);
    if (fd < 0) return Outcome::notTaken;
    struct stat status {};
    if (calls_.fstat(fd, &status) != 0 || status.st_dev != checked.st_dev ||
        status.st_ino != checked.st_ino) {
        calls_.close(fd);
        return Outcome::notTaken;
    }
    if (calls_.lockExclusive(fd) != 0) {
        const bool held = errno == EWOULDBLOCK || errno == EAGAIN;
        calls_.close(fd);
        return held ? Outcome::heldElsewhere : Outcome::notTaken;
    }
    fd_ = fd;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    return Outcome::taken;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open file lets the lock go.
    calls_.close(fd_);
    fd_ = -1;
}

long lockHolder(const std::string& path) {
#ifdef __linux__
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; "->" marks a waiter.
        std::istringstream fields(line);
        std::string number, kind, advisory, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> advisory >> access >> pid >> file)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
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

}  // namespace dos
