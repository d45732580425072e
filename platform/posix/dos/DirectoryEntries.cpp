#include "dos/DirectoryEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace dos {

namespace {

uint8_t attributeOf(const struct stat& status, std::string_view name) {
    uint8_t bits = S_ISDIR(status.st_mode) ? attribute::directory : attribute::archive;
    if ((status.st_mode & S_IWUSR) == 0) bits |= attribute::readOnly;
    if (!name.empty() && name[0] == '.') bits |= attribute::hidden;
    return bits;
}

}  // namespace

DirectoryListing listDirectory(const std::string& directory,
                               const std::function<bool(std::string_view)>& wanted) {
    DirectoryListing listing;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    listing.opened = true;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !wanted(name)) {
            errno = 0;
            continue;
        }
        struct stat status {};
        // An entry gone since it was listed is not found.
        if (fstatat(dirfd(dir.get()), entry->d_name, &status, 0) != 0) {
            errno = 0;
            continue;
        }
        listing.entries.push_back(
            {std::string(name), attributeOf(status, name), static_cast<uint64_t>(status.st_size)});
        errno = 0;
    }
    listing.error = errno;
    return listing;
}

// The name as asked: a file system that ignores case would find the entry
// under any spelling, and the asked one opens it as well.
std::optional<DirectoryEntry> entryNamed(const std::string& directory, const std::string& name) {
    const std::string path = directory == "." ? name : directory + "/" + name;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return DirectoryEntry{name, attributeOf(status, name), static_cast<uint64_t>(status.st_size)};
}

}  // namespace dos
