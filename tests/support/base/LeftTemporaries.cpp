/*
 * Searches a folder at any depth and picks entries by the start of their name alone, directories
 * included.
 */
#include "LeftTemporaries.h"

#include <filesystem>

namespace testing_support {

std::vector<std::string> temporariesUnder(const std::string& path) {
    std::vector<std::string> found;
    // A missing path throws instead of passing for a clean folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".new-") || name.starts_with(".hofedit-copy-"))
            found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace testing_support
