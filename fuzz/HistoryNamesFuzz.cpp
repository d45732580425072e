// The names of the history, where anyone may have put anything: a name that
// reads as a version is exactly the name that version gets, and a game
// directory's folder name is one plain name, different for different paths.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "history/GameHistory.h"
#include "history/VersionStore.h"

namespace {

void checkFolderName(const std::string& name) {
    fuzz::require(!name.empty() && name != "." && name != "..", "a folder name is a name");
    fuzz::require(name.find('/') == std::string::npos, "a folder name has no slash");
    fuzz::require(name.find('\0') == std::string::npos, "a folder name has no code 0");
    fuzz::require(name.size() <= 200, "a folder name is at most 200 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string bytes(input.rest());

    if (const auto version = history::versionNamed(bytes))
        fuzz::require(history::versionName(version->microseconds, version->digest) == bytes,
                      "a version's name is the one it gets");

    // Two paths, split at the first code 0 (which no path holds).
    const std::size_t split = bytes.find('\0');
    const std::string first = "/" + bytes.substr(0, split);
    std::string second = split == std::string::npos ? "/" : "/" + bytes.substr(split + 1);
    second.erase(std::remove(second.begin(), second.end(), '\0'), second.end());
    const std::string a = history::folderNameFor(first), b = history::folderNameFor(second);
    checkFolderName(a);
    checkFolderName(b);
    // Absolute paths as the system gives them (no empty part, no slash at the end)
    // tell apart, below the length where a digest stands in for the end.
    const auto plain = [](const std::string& path) {
        return path == "/" || (path.find("//") == std::string::npos && !path.ends_with('/'));
    };
    if (plain(first) && plain(second) && a.size() < 180 && b.size() < 180 && first != second)
        fuzz::require(a != b, "different directories have different folders");
    return 0;
}
