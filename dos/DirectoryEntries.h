#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// DOS's attribute bits of a directory entry.
namespace attribute {
inline constexpr uint8_t readOnly = 0x01;
inline constexpr uint8_t hidden = 0x02;
inline constexpr uint8_t systemFile = 0x04;
inline constexpr uint8_t directory = 0x10;
inline constexpr uint8_t archive = 0x20;
}  // namespace attribute

struct DirectoryEntry {
    std::string name;  // as the file system spells it (UTF-8)
    uint8_t attribute = 0;
    uint64_t size = 0;
};

// The entries of one directory as the system lists them, those whose names
// wanted admits (it sees every name, and only the admitted ones are looked
// up further): the platform's part of a directory search. error is the
// system's code, of the kind FileCalls.h reports (0: none); with opened false
// the directory could not be read at all, otherwise entries holds what was
// read before any error.
struct DirectoryListing {
    bool opened = false;
    int error = 0;
    std::vector<DirectoryEntry> entries;
};
DirectoryListing listDirectory(const std::string& directory,
                               const std::function<bool(std::string_view)>& wanted);

// The entry the system finds under exactly this name in the directory, with
// its name as the directory spells it where the system can tell; none when
// there is none (or it cannot be looked up).
std::optional<DirectoryEntry> entryNamed(const std::string& directory, const std::string& name);

}  // namespace dos
