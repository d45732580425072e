/*
 * Reads a whole file of limited size through the given FileCalls and turns each failure into a
 * history::Unavailable that names the path. The descriptor is closed before any error of the read
 * or the size is thrown.
 */
#include "cli/CheckedRead.h"

#include <cerrno>

#include "dos/ErrnoMessages.h"
#include "dos/RegularFile.h"
#include "history/Folder.h"

namespace cli {

namespace {

[[noreturn]] void cannotRead(const std::string& path, int error) {
    throw history::Unavailable("cannot read " + path + ": " + dos::errorText(error));
}

}  // namespace

std::string readCheckedFile(const std::string& path, std::size_t limit,
                            std::optional<dos::FileIdentity> expected, dos::FileCalls& calls) {
    const dos::RegularFile file =
        dos::openRegularFile(calls, path, {dos::FileCalls::Access::readOnly}, expected);
    const auto replaced = [&] {
        return history::Unavailable(path + " was replaced by another file meanwhile");
    };
    using Outcome = dos::RegularFile::Outcome;
    switch (file.outcome) {
        case Outcome::opened:
            break;
        case Outcome::notRegular:
            throw history::Unavailable(path + " is not a regular file");
        case Outcome::notExpected:
            throw replaced();
        case Outcome::replaced:
            // No error code means a different file was found; otherwise a system call failed, and
            // its reason is reported.
            if (file.error == 0) throw replaced();
            cannotRead(path, file.error);
        case Outcome::cannotCheck:
        case Outcome::typeUnknown:
        case Outcome::cannotOpen:
            cannotRead(path, file.error);
    }
    calls.makeBlocking(file.fd);
    std::string contents;
    // One byte more than allowed tells a full file from one too large: with a limit of 100, a file
    // of 5000 bytes yields at most 101.
    const bool read = dos::readFromStart(calls, file.fd, limit + 1, contents);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    calls.close(file.fd);
    if (!read) cannotRead(path, error);
    if (contents.size() > limit)
        throw history::Unavailable(path + " is larger than " + std::to_string(limit) +
                                   " bytes, which no hall of fame is");
    return contents;
}

}  // namespace cli
