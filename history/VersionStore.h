#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/Folder.h"

namespace history {

// One kept version: a file named after the time it was taken (UTC) and a
// digest of its contents.
struct Version {
    std::string name;
    int64_t microseconds = 0;  // since 1970-01-01 00:00 UTC
    uint64_t digest = 0;
};

// The name a version gets, "20261225T043558.123456Z-0123456789abcdef", and
// the version a name stands for (none for any other name).
std::string versionName(int64_t microseconds, uint64_t digest);
std::optional<Version> versionNamed(const std::string& name);
uint64_t digestOf(std::string_view contents);

// The versions of one file, kept in a folder of their own: each distinct
// contents once, the newest 100 at least, and nothing dropped before a newer
// version is in place. Entries of other names are left alone.
class VersionStore {
  public:
    static constexpr std::size_t keptVersions = 100;
    // A hall of fame is 258 bytes; anything far larger is not one.
    static constexpr std::size_t largestContents = 64 * 1024;

    explicit VersionStore(Folder& folder) : folder_(folder) {}

    // Keeps contents as the newest version, taken at now (or just after the
    // newest one, should the clock have gone back). Contents kept before are
    // moved up rather than stored twice. Throws Unavailable.
    void keep(std::string_view contents, int64_t now);
    // Newest first. Throws Unavailable.
    std::vector<Version> versions();
    // The version's contents; none when it cannot be read or no longer
    // matches its digest.
    std::optional<std::string> contentsOf(const Version& version);

  private:
    Folder& folder_;
};

}  // namespace history
