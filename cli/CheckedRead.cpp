#include "cli/CheckedRead.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "dos/ErrnoMessages.h"
#include "history/Folder.h"

namespace cli {

namespace {

// Closes a FileCalls descriptor when it goes.
struct Descriptor {
    dos::FileCalls& calls;
    int fd;
    ~Descriptor() {
        if (fd >= 0) calls.close(fd);
    }
};

[[noreturn]] void cannotRead(const std::string& path, int error) {
    throw history::Unavailable("cannot read " + path + ": " + std::strerror(error));
}

dos::FileIdentity identityOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

}  // namespace

std::string readCheckedFile(const std::string& path, std::size_t limit,
                            std::optional<dos::FileIdentity> expected, dos::FileCalls& calls) {
    const Descriptor probe{calls, calls.openForCheck(path.c_str())};
    if (probe.fd < 0) cannotRead(path, errno);
    struct stat checked {};
    if (calls.fstat(probe.fd, &checked) != 0) cannotRead(path, errno);
    if (!S_ISREG(checked.st_mode)) throw history::Unavailable(path + " is not a regular file");
    const auto replaced = [&] {
        return history::Unavailable(path + " was replaced by another file meanwhile");
    };
    if (expected && *expected != identityOf(checked)) throw replaced();
    const Descriptor file{calls,
                          calls.reopen(probe.fd, path.c_str(), dos::FileCalls::Access::readOnly)};
    if (file.fd < 0) cannotRead(path, errno);
    struct stat opened {};
    if (calls.fstat(file.fd, &opened) != 0) cannotRead(path, errno);
    if (identityOf(opened) != identityOf(checked)) throw replaced();
    calls.makeBlocking(file.fd);
    std::string contents;
    char buffer[4096];
    for (;;) {
        const ssize_t got =
            calls.pread(file.fd, buffer, sizeof buffer, static_cast<off_t>(contents.size()));
        if (got < 0 && dos::interrupted(errno)) continue;
        if (got < 0) cannotRead(path, errno);
        if (got == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > limit)
            throw history::Unavailable(path + " is larger than " + std::to_string(limit) +
                                       " bytes, which no hall of fame is");
    }
}

}  // namespace cli
