#include "cli/Directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "cli/Failure.h"

namespace cli {

namespace {
[[noreturn]] void fail(const std::string& directory, int error) {
    throw Failure("cannot use directory '" + directory + "': " + std::strerror(error));
}
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// The entry of parent spelled like name but for case; the first in byte
// order when several are, so that the choice does not depend on the disk.
std::optional<std::string> entryLike(const std::string& parent, const std::string& name) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(parent.c_str()), closedir);
    if (!listing) return std::nullopt;
    std::vector<std::string> found;
    while (const dirent* entry = readdir(listing.get()))
        if (sameIgnoringCase(entry->d_name, name)) found.emplace_back(entry->d_name);
    if (found.empty()) return std::nullopt;
    return *std::min_element(found.begin(), found.end());
}

// The directory with each part that is missing as spelled replaced by the
// entry that differs from it only in case, as the game's file is found.
std::optional<std::string> spelledAsOnDisk(const std::string& directory) {
    std::string path = directory.starts_with('/') ? "/" : "";
    bool changed = false;
    for (std::size_t start = 0; start <= directory.size();) {
        const std::size_t end = std::min(directory.find('/', start), directory.size());
        const std::string part = directory.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        std::string candidate = path + part;
        struct stat status {};
        if (part != "." && part != ".." && lstat(candidate.c_str(), &status) != 0) {
            if (errno != ENOENT) return std::nullopt;
            const auto entry = entryLike(path.empty() ? "." : path, part);
            if (!entry) return std::nullopt;
            candidate = path + *entry;
            changed = true;
        }
        path = candidate + "/";
    }
    if (!changed) return std::nullopt;
    return path;
}

}  // namespace

void enterDirectory(const std::string& directory) {
    if (chdir(directory.c_str()) != 0) {
        const int error = errno;
        const auto onDisk = error == ENOENT ? spelledAsOnDisk(directory) : std::nullopt;
        if (!onDisk || chdir(onDisk->c_str()) != 0) fail(directory, error);
    }
    // The file is looked up by listing the directory, so it must be readable too.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir("."), closedir);
    if (!listing) fail(directory, errno);
}

std::string directoryNamedBy(const std::string& argument) {
    return argument;
}

std::string currentDirectory() {
    const std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
    return path ? std::string(path.get()) : std::string(".");
}

std::string joinedPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace cli
