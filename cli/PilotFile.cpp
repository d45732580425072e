/*
 * Finds HALLFAME in the current directory, opens it under checks and turns its bytes into the
 * pilots' records. The directory argument only goes into messages, so the caller must have entered
 * that directory first. readRecords relies on path and shown as findHallOfFameFile sets them, and
 * on expected where a caller has filled it in. What goes wrong leaves as a Failure that names the
 * file as shown.
 */
#include "cli/PilotFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/StartUpFiles.h"
#include "cli/Directory.h"
#include "cli/Failure.h"
#include "dos/ErrnoMessages.h"
#include "dos/RegularFile.h"

namespace cli {

namespace {

// The bytes of every pilot's record, up to the last one's end.
constexpr std::size_t fileSize = app::PilotRecord::filePosition(pilotCount + 1) - 1;

[[noreturn]] void cannotRead(const HallOfFameContents& contents, const std::string& reason) {
    throw Failure("cannot read '" + contents.shown + "': " + reason);
}

// The file, opened for reading as the editor opens it; its descriptor, not blocking.
int openChecked(const HallOfFameContents& contents, dos::FileCalls& calls) {
    const dos::RegularFile file = dos::openRegularFile(
        calls, contents.path, {dos::FileCalls::Access::readOnly}, contents.expected);
    using Outcome = dos::RegularFile::Outcome;
    switch (file.outcome) {
        case Outcome::opened:
            break;
        case Outcome::notRegular:
            // A directory gets the system's own words for EISDIR; the other kinds share one
            // general text.
            if (S_ISDIR(file.checked.st_mode)) cannotRead(contents, std::strerror(EISDIR));
            cannotRead(contents, "not a regular file");
        case Outcome::notExpected:
            cannotRead(contents, "it was replaced by another file meanwhile");
        case Outcome::replaced:
            // With error 0 there is no system code to put into words, so the message tells of the
            // replacement itself.
            if (file.error == 0) cannotRead(contents, "it was replaced by another file meanwhile");
            cannotRead(contents, dos::errorText(file.error));
        case Outcome::cannotCheck:
        case Outcome::typeUnknown:
        case Outcome::cannotOpen:
            cannotRead(contents, dos::errorText(file.error));
    }
    return file.fd;
}

}  // namespace

std::string shownPath(const std::string& directory, const std::string& name) {
    return joinedPath(directory, name);
}

HallOfFameContents findHallOfFameFile(const std::string& directory) {
    HallOfFameContents contents;
    const auto found = app::findHallOfFame();
    contents.path = found.value_or("HALLFAME");
    contents.shown = shownPath(directory, contents.path);
    // path already holds the plain name HALLFAME here, so the message can still name what was
    // looked for.
    if (!found) cannotRead(contents, std::strerror(ENOENT));
    return contents;
}

void readRecords(HallOfFameContents& contents, dos::FileCalls& calls) {
    const int fd = openChecked(contents, calls);
    calls.makeBlocking(fd);
    // A short read is a short file (the rest stays 0) unless a read failed.
    std::string bytes;
    const bool read = dos::readFromStart(calls, fd, fileSize, bytes);
    // close may change errno, so the read's code is kept first; the descriptor is closed whether
    // or not the read worked.
    const int error = errno;
    calls.close(fd);
    if (!read) cannotRead(contents, dos::errorText(error));
    contents.records = recordsOf(bytes);
}

std::array<app::PilotRecord, pilotCount> recordsOf(std::string_view bytes) {
    // Cut and padded to exactly fileSize, so that each span below lies within the buffer: a longer
    // file loses its tail, an empty one gives records of zero bytes.
    std::string whole(bytes.substr(0, fileSize));
    whole.resize(fileSize, '\0');
    std::array<app::PilotRecord, pilotCount> records;
    for (int i = 0; i < pilotCount; ++i) {
        // filePosition counts bytes from 1, hence the - 1 for an offset; pilot 1 goes to index 0.
        const auto* start = reinterpret_cast<const uint8_t*>(whole.data()) +
                            app::PilotRecord::filePosition(i + 1) - 1;
        records[i] = app::PilotRecord::fromBytes(
            std::span<const uint8_t, app::PilotRecord::size>(start, app::PilotRecord::size));
    }
    return records;
}

HallOfFameContents readHallOfFame(const std::string& directory) {
    HallOfFameContents contents = findHallOfFameFile(directory);
    readRecords(contents);
    return contents;
}

void lockForWriting(dos::FileLock& lock, const HallOfFameContents& contents) {
    if (lock.takeExclusive(contents.path) != dos::FileLock::Outcome::heldElsewhere) return;

    refuseLockedFile(contents.shown, lock.holder(contents.path));
}

void refuseLockedFile(const std::string& shown, long holder) {
    // A holder of 4312 adds " (process 4312)" after "hofedit"; 0 or less adds nothing.
    throw Failure("'" + shown + "' is locked by another hofedit" +
                  (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                  "; nothing written");
}

}  // namespace cli
