#include "cli/RestoredFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/EndHeld.h"
#include "cli/Failure.h"
#include "cli/PilotFile.h"
#include "dos/ErrnoMessages.h"
#include "dos/RegularFile.h"
#include "history/VersionStore.h"

namespace cli {

namespace {

// Where the system has them; Win32's opens never follow a link here (lstat refuses one first).
#ifdef O_NOFOLLOW
constexpr int noFollow = O_NOFOLLOW;
#else
constexpr int noFollow = 0;
#endif
#ifdef O_NONBLOCK
constexpr int noWait = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#else
constexpr int noWait = 0;
#endif

constexpr const char* notRegular = "it is not a regular file";
constexpr const char* noRoomLeft = "No space left on device";

}  // namespace

RestoredFile::RestoredFile(const std::string& path, const std::string& shown, bool exists,
                           dos::FileCalls& calls)
    : calls_(calls), path_(path), shown_(shown) {
    if (!exists) return;
    // As the editor does, only a regular file; and, written in place, never
    // one a link leads to, wherever that is.
    struct stat named {};
    // lstat is the C library's: its errno, in its words.
    if (::lstat(path.c_str(), &named) != 0) refuse(std::strerror(errno));
    if (!S_ISREG(named.st_mode)) refuse(notRegular);
    // Where lstat and fstat tell files apart alike (not Win32's, whose lstat
    // has no inode), a link swapped in since is another file than the one named.
    const auto expected =
        noFollow != 0 ? std::optional(dos::FileIdentity{named.st_dev, named.st_ino}) : std::nullopt;
    const dos::RegularFile file =
        dos::openRegularFile(calls_, path, {dos::FileCalls::Access::readWrite}, expected);
    using Outcome = dos::RegularFile::Outcome;
    switch (file.outcome) {
        case Outcome::opened:
            break;
        case Outcome::notExpected:
        case Outcome::replaced:
            refuse("it was replaced by another program meanwhile; nothing changed");
        case Outcome::notRegular:
            refuse(notRegular);
        case Outcome::cannotCheck:
        case Outcome::typeUnknown:
        case Outcome::cannotOpen:
            refuse(dos::errorText(file.error));
    }
    fd_ = file.fd;
    calls_.makeBlocking(fd_);
    // Held to the end: no editor or import works on the file meanwhile.
    if (calls_.lockExclusive(fd_) != 0 && dos::lockHeld(errno))
        refuseLockedFile(shown, calls_.lockHolder(path.c_str()));
}

RestoredFile::~RestoredFile() {
    if (fd_ >= 0) calls_.close(fd_);
}

void RestoredFile::refuse(const std::string& reason) const {
    throw Failure("cannot restore '" + shown_ + "': " + reason);
}

std::string RestoredFile::contents() {
    constexpr std::size_t limit = history::VersionStore::largestContents;
    std::string bytes;
    if (!dos::readFromStart(calls_, fd_, limit + 1, bytes))
        refuse(dos::errorText(errno) + "; nothing changed");
    if (bytes.size() > limit)
        refuse("it is larger than " + std::to_string(limit) +
               " bytes, which no hall of fame is; nothing changed");
    return bytes;
}

void RestoredFile::replaceContents(std::string_view contents) {
    // Nothing was found: made anew, and never over a file that came meanwhile.
    if (fd_ < 0) {
        fd_ = calls_.open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | noFollow | noWait, 0644);
        if (fd_ < 0) refuse(dos::errorText(errno));
        calls_.makeBlocking(fd_);
    }
    const EndHeld held;
    std::size_t done = 0;
    int error = 0;
    while (error == 0 && done < contents.size()) {
        const ssize_t put = calls_.pwrite(fd_, contents.data() + done, contents.size() - done,
                                          static_cast<off_t>(done));
        if (put < 0 && dos::interrupted(errno)) continue;
        // A write that takes nothing and says nothing: the disk is full.
        if (put == 0) refuse(noRoomLeft);
        if (put < 0) error = errno;
        if (put > 0) done += static_cast<std::size_t>(put);
    }
    if (error == 0 && calls_.ftruncate(fd_, static_cast<off_t>(contents.size())) != 0)
        error = errno;
    if (error == 0 && calls_.fsync(fd_) != 0 && !dos::flushUnsupported(errno)) error = errno;
    if (error != 0) refuse(dos::errorText(error));
}

}  // namespace cli
