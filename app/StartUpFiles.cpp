#include "app/StartUpFiles.h"

#include <cstdint>

#include "dos/CopyFile.h"
#include "dos/FindFile.h"

namespace app {

namespace {

struct Found {
    int16_t error;
    std::string name;  // 13 characters, the DOS name found
    std::string path;  // as the file system spells it
};

// A find first for one name (spec ends in code 0) with the attribute mask.
Found findFirst(std::string spec, int16_t attribute) {
    Found found{0, std::string(13, ' '), {}};
    int16_t mode = dos::FileFinder::findFirst;
    dos::FileFinder finder;
    finder.FindFile(spec, attribute, found.name, mode, found.error);
    found.path = finder.foundPath();
    return found;
}

}  // namespace

std::optional<std::string> findHallOfFame() {
    const std::string spec("HALLFAME\0", 9);
    const Found found = findFirst(spec, 63);
    if (found.name.compare(0, spec.size(), spec) != 0) return std::nullopt;
    // Act on the entry that was found, whatever its case on disk.
    return found.path;
}

bool backUpHallOfFame(const std::string& hallOfFamePath,
                      std::optional<dos::FileIdentity> expected) {
    return backUpHallOfFameLater(hallOfFamePath, expected)();
}

std::function<bool()> backUpHallOfFameLater(const std::string& hallOfFamePath,
                                            std::optional<dos::FileIdentity> expected) {
    // An existing backup under another case is the one to replace. It is
    // looked for when the step runs: where no HALLFAME.BAK is spelled so, the
    // search reads the whole folder, which the first frame need not wait for.
    const auto backupIn = [](const std::string& directory) {
        const std::string in = directory.empty() ? "" : directory + "/";
        const Found found = findFirst(in + std::string("HALLFAME.BAK\0", 13), 0x27);
        return found.error == 0 ? found.path : in + "HALLFAME.BAK";
    };
    return dos::copyFileReplacingLater(hallOfFamePath, backupIn, expected);
}

}  // namespace app
