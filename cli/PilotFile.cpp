#include "cli/PilotFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/StartUpFiles.h"
#include "cli/Failure.h"

namespace cli {

std::string shownPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

HallOfFameContents readHallOfFame(const std::string& directory) {
    HallOfFameContents contents;
    const auto found = app::findHallOfFame();
    contents.path = found.value_or("HALLFAME");
    contents.shown = shownPath(directory, contents.path);
    if (!found) throw Failure("cannot read '" + contents.shown + "': " + std::strerror(ENOENT));

    const auto end = static_cast<std::size_t>(app::PilotRecord::filePosition(pilotCount + 1) - 1);
    std::vector<uint8_t> bytes(end, 0);
    const auto fail = [&] {
        throw Failure("cannot read '" + contents.shown + "': " + std::strerror(errno));
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(contents.path.c_str(), "rbe"), std::fclose);
    if (!file) fail();
    // A short read is a short file (the rest stays 0) unless the stream failed.
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < bytes.size() && std::ferror(file.get())) fail();
    for (int i = 0; i < pilotCount; ++i) {
        const auto* start = bytes.data() + app::PilotRecord::filePosition(i + 1) - 1;
        contents.records[i] = app::PilotRecord::fromBytes(
            std::span<const uint8_t, app::PilotRecord::size>(start, app::PilotRecord::size));
    }
    return contents;
}

}  // namespace cli
