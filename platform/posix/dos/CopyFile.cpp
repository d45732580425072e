#include "dos/CopyFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "posix/FileDescriptor.h"
#include "posix/StaleTemporaries.h"
#include "posix/StaleTemporary.h"
#include "posix/WriteAside.h"
#include "posix/WriteFully.h"

namespace dos {

namespace {

bool copyContents(int from, int to) {
    // Read into as it is, never cleared first: a hall of fame fills a sliver of it.
    constexpr std::size_t size = 64 * 1024;
    // new[] rather than make_unique_for_overwrite, which the browser build's library lacks.
    const std::unique_ptr<char[]> buffer(new char[size]);
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!posix::writeFully(to, {buffer.get(), static_cast<std::size_t>(got)})) return false;
    }
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Copies the open regular file in, of that status, to target. What a run
// stopped in its copy left beside the target goes first.
bool copyOpenFile(int in, const struct stat& status, const std::string& target) {
#ifdef __APPLE__
    const struct timespec times[2] = {status.st_atimespec, status.st_mtimespec};
#else
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
#endif
    const std::string directory = directoryOf(target);
    const posix::FileDescriptor folder(
        ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) posix::removeStaleTemporaries(folder.get(), posix::copyTemporaryPrefix);
    const auto fill = [&](int out) {
        return copyContents(in, out) && ::fchmod(out, status.st_mode & 07777 & ~06000) == 0;
    };
    const std::string prefix = directory + "/" + std::string(posix::copyTemporaryPrefix);
    if (posix::writeAside(AT_FDCWD, prefix, target, fill) != 0) return false;
    // The source's times only once renamed: until then the temporary is as
    // young as its write, which another run's sweep leaves alone.
    ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

}  // namespace

bool copyFileReplacing(const std::string& source, const std::string& target) {
    return copyFileReplacingLater(source, target)();
}

std::function<bool()> copyFileReplacingLater(const std::string& source, const std::string& target,
                                             std::optional<FileIdentity> expected) {
    return copyFileReplacingLater(
        source,
        [target](const std::string& directory) {
            return target.starts_with('/') || directory.empty() ? target : directory + "/" + target;
        },
        expected);
}

std::function<bool()> copyFileReplacingLater(const std::string& source, TargetNamer targetIn,
                                             std::optional<FileIdentity> expected) {
    // Shared, as a std::function is copied.
    auto in = std::make_shared<posix::FileDescriptor>(
        ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (in->get() < 0 || ::fstat(in->get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (expected && *expected != FileIdentity{status.st_dev, status.st_ino}))
        return [] { return false; };
    // Named from the directory the program is in now, wherever it is when the step runs.
    std::string here(PATH_MAX, '\0');
    if (::getcwd(here.data(), here.size()) != nullptr)
        here.resize(here.find('\0'));
    else
        here.clear();
    return [in, status, here, targetIn] { return copyOpenFile(in->get(), status, targetIn(here)); };
}

}  // namespace dos
