#include "history/PosixFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "history/GameHistory.h"
#include "posix/StaleTemporaries.h"
#include "posix/StaleTemporary.h"
#include "posix/WriteAside.h"
#include "posix/WriteFully.h"

namespace history {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw Unavailable("cannot " + what + " " + path + ": " + std::strerror(error));
}

// Each missing folder on the way to path made, as mkdir -p does.
void makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) fail("make", prefix, errno);
        if (slash == std::string::npos) return;
    }
}

// The contents of an open regular file, at most limit bytes.
std::string readOpen(int fd, std::size_t limit, int& error) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        error = EINVAL;
        return {};
    }
    std::string contents;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return {};
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > limit) {
            error = EFBIG;
            return {};
        }
    }
    error = 0;
    return contents;
}

// The base, made as mkdir -p makes it; none when missing and not to be made.
posix::FileDescriptor openBase(const std::string& base, bool create) {
    if (create) makeFolders(base);
    // The base is the user's own choice, and may well be a link.
    posix::FileDescriptor fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd && !(!create && errno == ENOENT)) fail("open", base, errno);
    return fd;
}

// Run by root, or with another user's rights than the real user's, the
// program must not be led by another user's folders or links to make or
// write files where that user could not: each folder of the state folder's
// path is the running user's (or root's), and each link on it the running
// user's own.
bool privileged() {
    return ::geteuid() == 0 || ::geteuid() != ::getuid();
}

bool trustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

void checkOwner(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail("use", path, errno);
    if (!trustedOwner(status.st_uid))
        throw Unavailable("cannot use " + path + ": it belongs to another user (uid " +
                          std::to_string(status.st_uid) + ")");
}

// The base walked from the root one name at a time, each checked before it
// is entered, and missing ones made there.
posix::FileDescriptor openOwnedBase(const std::string& base, bool create) {
    posix::FileDescriptor fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) fail("open", "/", errno);
    checkOwner(fd.get(), "/");
    std::string path;
    for (std::size_t start = 1; start <= base.size();) {
        std::size_t end = base.find('/', start);
        if (end == std::string::npos) end = base.size();
        const std::string name = base.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        path += "/" + name;
        struct stat entry {};
        if (::fstatat(fd.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail("use", path, errno);
            if (!create) return {};
            if (::mkdirat(fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                fail("make", path, errno);
            if (::fstatat(fd.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                fail("use", path, errno);
        }
        const bool link = S_ISLNK(entry.st_mode);
        if (link && !trustedOwner(entry.st_uid))
            throw Unavailable("cannot use " + path + ": it is a link owned by another user (uid " +
                              std::to_string(entry.st_uid) + ")");
        // Only a link of the running user's own is followed; where it leads is checked in turn.
        posix::FileDescriptor inner(::openat(
            fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
        if (!inner) fail("open", path, errno == ELOOP ? ENOTDIR : errno);
        checkOwner(inner.get(), path);
        fd = std::move(inner);
    }
    return fd;
}

std::string absoluteSetting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string stateHome() {
    if (std::string state = absoluteSetting("XDG_STATE_HOME"); !state.empty()) return state;
    std::string home = absoluteSetting("HOME");
    if (home.empty()) {
        const passwd* user = getpwuid(getuid());
        if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
            home = user->pw_dir;
    }
    if (home.empty()) throw Unavailable("neither XDG_STATE_HOME nor HOME is set");
    return home + "/.local/state";
}

const char* historyHomeForHelp() {
    return "$XDG_STATE_HOME/hofedit/history (~/.local/state/hofedit/history)";
}

std::unique_ptr<PosixFolder> PosixFolder::open(const std::string& base,
                                               const std::vector<std::string>& parts, bool create) {
    posix::FileDescriptor fd = privileged() ? openOwnedBase(base, create) : openBase(base, create);
    if (!fd) return nullptr;
    std::string path = base;
    for (const std::string& part : parts) {
        path += "/" + part;
        if (create && ::mkdirat(fd.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
            fail("make", path, errno);
        posix::FileDescriptor inner(
            ::openat(fd.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) {
            if (!create && errno == ENOENT) return nullptr;
            // A link where a folder belongs reads ELOOP or ENOTDIR: either way no folder.
            fail("open", path, errno == ELOOP ? ENOTDIR : errno);
        }
        if (privileged()) checkOwner(inner.get(), path);
        fd = std::move(inner);
    }
    return std::unique_ptr<PosixFolder>(new PosixFolder(std::move(fd), path));
}

std::vector<std::string> PosixFolder::names() {
    // A listing of its own: the folder's descriptor stays as it is.
    const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        const int error = errno;
        if (listed >= 0) ::close(listed);
        fail("list", path_, error);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

std::optional<std::string> PosixFolder::read(const std::string& name, std::size_t limit) {
    const posix::FileDescriptor fd(::openat(
        fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    int error = 0;
    std::string contents = readOpen(fd.get(), limit, error);
    if (error != 0) return std::nullopt;
    return contents;
}

void PosixFolder::write(const std::string& name, std::string_view contents) {
    removeStaleTemporaries();
    const int error = posix::writeAside(fd_.get(), std::string(posix::versionTemporaryPrefix), name,
                                        [&](int fd) { return posix::writeFully(fd, contents); });
    if (error != 0) fail("write in", path_, error);
    // The new name itself must reach the disk too.
    if (::fsync(fd_.get()) != 0) fail("write in", path_, errno);
}

// What a run stopped by SIGKILL or a power cut left (posix::isStaleTemporary).
void PosixFolder::removeStaleTemporaries() {
    posix::removeStaleTemporaries(fd_.get(), posix::versionTemporaryPrefix);
}

void PosixFolder::rename(const std::string& from, const std::string& to) {
    removeStaleTemporaries();
    if (::renameat(fd_.get(), from.c_str(), fd_.get(), to.c_str()) != 0 || ::fsync(fd_.get()) != 0)
        fail("rename a version in", path_, errno);
}

void PosixFolder::remove(const std::string& name) {
    ::unlinkat(fd_.get(), name.c_str(), 0);
}

std::string readRegularFile(const std::string& path, std::size_t limit) {
    const posix::FileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    int error = fd ? 0 : errno;
    std::string contents = fd ? readOpen(fd.get(), limit, error) : std::string();
    if (error == EINVAL) throw Unavailable(path + " is not a regular file");
    if (error == EFBIG)
        throw Unavailable(path + " is larger than " + std::to_string(limit) +
                          " bytes, which no hall of fame is");
    if (error != 0) fail("read", path, error);
    return contents;
}

std::unique_ptr<Folder> openFolder(const std::string& base, const std::vector<std::string>& parts,
                                   bool create) {
    return PosixFolder::open(base, parts, create);
}

std::string folderPath(const std::string& base, const std::vector<std::string>& parts) {
    std::string path = base;
    for (const std::string& part : parts) path += "/" + part;
    return path;
}

}  // namespace history
