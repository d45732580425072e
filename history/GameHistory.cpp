/*
 * Ties a game directory to the folder that holds its versions, and hands that folder to a
 * short-lived VersionStore for each call. The folder is opened on first need and then shared by
 * the methods that read or write in it. Calls that only look open it without creating it, so
 * asking about a history that was never begun leaves nothing on disk. A small note beside the
 * versions marks a run of writes as begun until it is forgotten.
 */
#include "history/GameHistory.h"

#include <chrono>
#include <cstdio>

#include "history/Folder.h"

namespace history {

namespace {

constexpr std::size_t longestName = 200;  // well inside any file system's limit
// Beside the versions, of a name no version has.
constexpr const char* unfinishedName = "unfinished-import";

// The folders below the state home that hold a game directory's versions.
std::vector<std::string> partsFor(const std::string& directory) {
    return {"hofedit", "history", folderNameFor(directory)};
}

// The system clock, not a steady one, since the value is stored and must mean the same in a later
// run.
int64_t microsecondsNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string folderNameFor(const std::string& directory) {
    constexpr const char* hex = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = directory.starts_with('/') ? 1 : 0; i < directory.size(); ++i) {
        const auto c = static_cast<unsigned char>(directory[i]);
        const bool leadingDot = c == '.' && name.empty();
        if (c == '/') {
            // A dash, percent sign or tilde of the path itself is escaped because each has a
            // meaning in the name: /home/a-b becomes home-a%2Db. A dot is escaped only at the
            // start, so no name is "." or "..".
            name += '-';
        } else if (c < 0x20 || c == 0x7F || c == '-' || c == '%' || c == '\\' || c == '~' ||
                   leadingDot) {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        } else {
            name += static_cast<char>(c);
        }
    }
    if (name.empty()) return "-";  // the root folder
    if (name.size() <= longestName) return name;
    // The tilde and 16 hex digits take 17 bytes, so at most 183 of the name are kept and the
    // result stays within 200.
    std::size_t keep = longestName - 17;
    // Not in the middle of a %XX.
    if (name[keep - 1] == '%')
        keep -= 1;
    else if (name[keep - 2] == '%')
        keep -= 2;
    // Nor in the middle of a UTF-8 character.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(digestOf(directory)));
    // The digest is of the whole path, so long paths with the same start still get different
    // names.
    return name.substr(0, keep) + "~" + digest;
}

std::string GameHistory::folderPath() const {
    return history::folderPath(stateHome(), partsFor(directory_));
}

Folder* GameHistory::folder(bool create) {
    // A folder not found is not remembered: the next call looks again, and one with create can
    // still make it.
    if (folder_) return folder_.get();
    folder_ = openFolder(stateHome(), partsFor(directory_), create);
    return folder_.get();
}

void GameHistory::keepFile(const std::string& path) {
    keep(readRegularFile(path, VersionStore::largestContents));
}

void GameHistory::keep(const std::string& contents) {
    VersionStore(*folder(true)).keep(contents, microsecondsNow());
}

void GameHistory::noteUnfinishedWrites(uint64_t digestBefore) {
    char text[64];
    // At most 38 characters, which fits both this buffer and the 64 bytes unfinishedWrites()
    // reads.
    std::snprintf(text, sizeof text, "%lld %016llx\n", static_cast<long long>(microsecondsNow()),
                  static_cast<unsigned long long>(digestBefore));
    folder(true)->write(unfinishedName, text);
}

void GameHistory::forgetUnfinishedWrites() {
    if (Folder* const found = folder(false)) found->remove(unfinishedName);
}

std::optional<GameHistory::UnfinishedWrites> GameHistory::unfinishedWrites() {
    Folder* const found = folder(false);
    const auto text = found ? found->read(unfinishedName, 64) : std::nullopt;
    long long microseconds = 0;
    unsigned long long digest = 0;
    // A missing folder, a missing note and one without both numbers all count as no unfinished
    // run.
    if (!text || std::sscanf(text->c_str(), "%lld %llx", &microseconds, &digest) != 2)
        return std::nullopt;
    return UnfinishedWrites{microseconds, digest};
}

std::vector<Version> GameHistory::versions() {
    Folder* const found = folder(false);
    return found ? VersionStore(*found).versions() : std::vector<Version>();
}

std::optional<std::string> GameHistory::contentsOf(const Version& version) {
    Folder* const found = folder(false);
    return found ? VersionStore(*found).contentsOf(version) : std::nullopt;
}

}  // namespace history
