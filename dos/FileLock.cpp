#include "dos/FileLock.h"

#include <sys/stat.h>

#include <cerrno>

#include "dos/ErrnoMessages.h"
#include "dos/RegularFile.h"

namespace dos {

FileLock::Outcome FileLock::takeExclusive(const std::string& path) {
    release();
    // Any access mode serves for the lock.
    using Access = FileCalls::Access;
    const RegularFile file = openRegularFile(calls_, path, {Access::readOnly, Access::writeOnly});
    if (file.outcome != RegularFile::Outcome::opened) return Outcome::notTaken;
    if (calls_.lockExclusive(file.fd) != 0) {
        const bool held = lockHeld(errno);
        calls_.close(file.fd);
        return held ? Outcome::heldElsewhere : Outcome::notTaken;
    }
    fd_ = file.fd;
    device_ = file.checked.st_dev;
    inode_ = file.checked.st_ino;
    return Outcome::taken;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open file lets the lock go.
    calls_.close(fd_);
    fd_ = -1;
}

long FileLock::holder(const std::string& path) {
    return calls_.lockHolder(path.c_str());
}

}  // namespace dos
