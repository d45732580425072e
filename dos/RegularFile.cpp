/*
 * Opens a path in two steps and reads the leading bytes of a descriptor. A probe descriptor is
 * checked for type and identity first, then a second one is opened for access and must prove to be
 * the same file. The probe is closed before any result goes back, and the second descriptor is
 * handed over only with the outcome opened.
 */
#include "dos/RegularFile.h"

#include <algorithm>
#include <cerrno>

#include "dos/ErrnoMessages.h"

namespace dos {

RegularFile openRegularFile(FileCalls& calls, const std::string& path,
                            std::initializer_list<FileCalls::Access> accesses,
                            std::optional<FileIdentity> expected) {
    RegularFile file;
    using Outcome = RegularFile::Outcome;
    const int probe = calls.openForCheck(path.c_str());
    if (probe < 0) {
        file.error = errno;
        return file;
    }
    // Callers store errno in file.error beforehand, as the close here may change it.
    const auto refuse = [&](Outcome outcome) {
        file.outcome = outcome;
        calls.close(probe);
        return file;
    };
    if (calls.fstat(probe, &file.checked) != 0) {
        file.error = errno;
        return refuse(Outcome::typeUnknown);
    }
    if (!S_ISREG(file.checked.st_mode)) return refuse(Outcome::notRegular);
    if (expected && *expected != FileIdentity{file.checked.st_dev, file.checked.st_ino})
        return refuse(Outcome::notExpected);
    int fd = -1;
    for (const FileCalls::Access access : accesses) {
        file.access = access;
        fd = calls.reopen(probe, path.c_str(), access);
        if (fd >= 0) break;
        file.error = errno;
        // Later tries overwrite error: if readWrite is refused and readOnly then fails too,
        // firstError still holds the code for readWrite.
        if (access == *accesses.begin()) file.firstError = file.error;
        if (!accessRefused(file.error)) break;
    }
    calls.close(probe);
    if (fd < 0) {
        file.outcome = Outcome::cannotOpen;
        return file;
    }
    struct stat opened {};
    const bool told = calls.fstat(fd, &opened) == 0;
    // Success also clears the code left by an access refused earlier.
    file.error = told ? 0 : errno;
    if (!told || !S_ISREG(opened.st_mode) || opened.st_dev != file.checked.st_dev ||
        opened.st_ino != file.checked.st_ino) {
        calls.close(fd);
        file.outcome = Outcome::replaced;
        return file;
    }
    file.fd = fd;
    file.outcome = Outcome::opened;
    return file;
}

bool readFromStart(FileCalls& calls, int fd, std::size_t count, std::string& bytes) {
    char buffer[4096];
    const std::size_t start = bytes.size();
    while (bytes.size() - start < count) {
        // For a count of 5000, a full first read takes 4096 bytes and the next asks for 904 at
        // offset 4096.
        const std::size_t wanted = std::min(sizeof buffer, count - (bytes.size() - start));
        const ssize_t got =
            calls.pread(fd, buffer, wanted, static_cast<off_t>(bytes.size() - start));
        if (got < 0 && interrupted(errno)) continue;
        // Bytes appended by earlier passes stay in the string.
        if (got < 0) return false;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace dos
