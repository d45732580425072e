/*
 * Fills a temporary in the target's own folder and makes renaming it over the target the last
 * step, so a failure before that leaves the target untouched.
 */
#include "posix/WriteAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "posix/FileDescriptor.h"
#include "posix/PendingTemporary.h"

namespace posix {

int writeAside(int directoryFd, const std::string& prefix, const std::string& name,
               const std::function<bool(int fd)>& fill) {
    // Until it is renamed or removed, a signal that ends the program removes it.
    const PendingTemporary pending(directoryFd, prefix);
    const std::string& temporary = pending.name();
    FileDescriptor fd(pending.descriptor());
    if (!fd) return errno;
    if (fill(fd.get()) && ::fsync(fd.get()) == 0 && fd.close() &&
        ::renameat(directoryFd, temporary.c_str(), directoryFd, name.c_str()) == 0)
        return 0;
    // Saved before unlinkat, which may change errno; EIO stands in for 0, since returning 0 would
    // mean success.
    const int error = errno != 0 ? errno : EIO;
    ::unlinkat(directoryFd, temporary.c_str(), 0);
    return error;
}

}  // namespace posix
