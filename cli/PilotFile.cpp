#include "cli/PilotFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/StartUpFiles.h"
#include "cli/Failure.h"
#include "cli/OpenForReading.h"

namespace cli {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The bytes of every pilot's record, up to the last one's end.
constexpr std::size_t fileSize = app::PilotRecord::filePosition(pilotCount + 1) - 1;

[[noreturn]] void cannotRead(const HallOfFameContents& contents, const std::string& reason) {
    throw Failure("cannot read '" + contents.shown + "': " + reason);
}

// The file, opened for reading only once it is known to be a regular file,
// as the editor opens it: a FIFO would block the open, a device would be
// woken by it.
File openChecked(const HallOfFameContents& contents) {
    std::error_code error;
    const auto type = std::filesystem::status(contents.path, error).type();
    if (error) cannotRead(contents, error.message());
    if (type == std::filesystem::file_type::directory) cannotRead(contents, std::strerror(EISDIR));
    if (type != std::filesystem::file_type::regular) cannotRead(contents, "not a regular file");
#ifdef O_NONBLOCK
    // O_NONBLOCK still guards against a FIFO put there since; the type is checked again.
    const int fd = ::open(contents.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) cannotRead(contents, std::strerror(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        cannotRead(contents, "not a regular file");
    }
    if (contents.expected &&
        *contents.expected != dos::FileIdentity{opened.st_dev, opened.st_ino}) {
        ::close(fd);
        cannotRead(contents, "it was replaced by another file meanwhile");
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    File file(fdopen(fd, "rb"), std::fclose);
    if (!file) ::close(fd);
#else
    File file(openForReading(contents.path), std::fclose);
#endif
    if (!file) cannotRead(contents, std::strerror(errno));
    return file;
}

}  // namespace

std::string shownPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

HallOfFameContents findHallOfFameFile(const std::string& directory) {
    HallOfFameContents contents;
    const auto found = app::findHallOfFame();
    contents.path = found.value_or("HALLFAME");
    contents.shown = shownPath(directory, contents.path);
    if (!found) cannotRead(contents, std::strerror(ENOENT));
    return contents;
}

void readRecords(HallOfFameContents& contents) {
    const File file = openChecked(contents);
    std::string bytes(fileSize, '\0');
    // A short read is a short file (the rest stays 0) unless the stream failed.
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < bytes.size() && std::ferror(file.get())) cannotRead(contents, std::strerror(errno));
    contents.records = recordsOf(bytes);
}

std::array<app::PilotRecord, pilotCount> recordsOf(std::string_view bytes) {
    std::string whole(bytes.substr(0, fileSize));
    whole.resize(fileSize, '\0');
    std::array<app::PilotRecord, pilotCount> records;
    for (int i = 0; i < pilotCount; ++i) {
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

    refuseLockedFile(contents.path, contents.shown);
}

void refuseLockedFile(const std::string& path, const std::string& shown) {
    const long holder = dos::lockHolder(path);
    throw Failure("'" + shown + "' is locked by another hofedit" +
                  (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                  "; nothing written");
}

}  // namespace cli
