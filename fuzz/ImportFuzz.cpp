// The import of a document into a real hall of fame. Any bytes are either
// refused, in one short line, with the file, its backup and the directory as
// they were; or applied whole: the backup holds the file as it was, what the
// document does not name keeps its bytes, and importing it again changes
// nothing (a pilot left out the first time would be written the second).
//
// Input: the document.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "app/PilotRecord.h"
#include "cli/Failure.h"
#include "cli/ImportCommand.h"
#include "cli/ImportDocument.h"

namespace {

using Bytes = std::vector<char>;

// A hall of fame of the game's size and a tail of bytes the game keeps after it.
Bytes original() {
    Bytes bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const char* path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

std::size_t entries() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++count;
    return count;
}

// A directory of its own in memory, entered once and removed at exit; the
// file is put back after each input that changed it.
std::string scratchDirectory;

void enterScratchDirectory() {
    if (!scratchDirectory.empty()) return;
    std::string path = std::filesystem::exists("/dev/shm") ? "/dev/shm/hofedit-fuzz-XXXXXX"
                                                           : "/tmp/hofedit-fuzz-XXXXXX";
    if (!mkdtemp(path.data()) || chdir(path.c_str()) != 0) std::abort();
    scratchDirectory = path;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchDirectory, ignored);
    });
    writeFile("HALLFAME", original());
}

bool import(const std::string& document, std::string& message) {
    std::ostringstream corrections;
    try {
        cli::importPilots(document, "fuzz.json", "", corrections);
        return true;
    } catch (const cli::Failure& failure) {
        message = failure.what();
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enterScratchDirectory();
    const fuzz::FuzzInput input(data, size);
    const std::string document(input.rest());
    const Bytes before = original();

    std::string message;
    if (!import(document, message)) {
        fuzz::require(message.find('\n') == std::string::npos && message.size() < 400,
                      "a refusal is one short line");
        fuzz::require(readFile("HALLFAME") == before, "a refused import writes nothing");
        fuzz::require(entries() == 1, "a refused import leaves no backup and no copy");
        return 0;
    }
    const Bytes after = readFile("HALLFAME");
    fuzz::require(readFile("HALLFAME.BAK") == before, "the backup holds the file as it was");
    fuzz::require(std::equal(after.begin(), after.begin() + 2, before.begin()) &&
                      std::equal(after.begin() + app::PilotRecord::filePosition(9) - 1, after.end(),
                                 before.begin() + 258) &&
                      after.size() == before.size(),
                  "only the records are written");
    std::vector<bool> named(app::PilotRecord::pilotCount + 1, false);
    for (const cli::PilotChange& change : cli::parsePilots(document, "fuzz.json"))
        named[change.number] = true;
    for (int pilot = 1; pilot <= app::PilotRecord::pilotCount; ++pilot) {
        const auto start = app::PilotRecord::filePosition(pilot) - 1;
        if (!named[pilot])
            fuzz::require(std::equal(after.begin() + start, after.begin() + start + 32,
                                     before.begin() + start),
                          "a pilot the document does not name keeps its bytes");
    }
    fuzz::require(import(document, message), "an applied import applies again");
    fuzz::require(readFile("HALLFAME") == after, "an applied import was applied whole");
    fuzz::require(entries() == 2, "an import leaves the file and its backup only");
    std::filesystem::remove("HALLFAME.BAK");
    writeFile("HALLFAME", before);
    return 0;
}
