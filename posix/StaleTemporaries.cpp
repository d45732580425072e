#include "posix/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "posix/StaleTemporary.h"

namespace posix {

void removeStaleTemporaries(int directoryFd, std::string_view prefix, std::time_t now) {
    // A listing of its own: the folder's descriptor stays as it is.
    const int listed = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* const listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return;
    }
    // Only the names of the prefix are kept: the folder may be the game's, of
    // any number of files.
    std::vector<std::string> named;
    while (const dirent* entry = ::readdir(listing))
        if (isTemporaryName(entry->d_name, prefix)) named.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : named) {
        struct stat status {};
        if (::fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (isStaleTemporary(name, prefix, S_ISREG(status.st_mode), now - status.st_mtime))
            ::unlinkat(directoryFd, name.c_str(), 0);
    }
}

void removeStaleTemporaries(int directoryFd, std::string_view prefix) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    removeStaleTemporaries(directoryFd, prefix, now.tv_sec);
}

}  // namespace posix
