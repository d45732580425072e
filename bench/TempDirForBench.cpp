/*
 * Copies the sample into a scratch directory and runs the editor there without scripted keys,
 * until ScriptExhausted ends the run and leaves its screen in video memory.
 */
#include "TempDirForBench.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace bench {

SampleDirectory::SampleDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hofedit-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::filesystem::copy_file(std::string(HOFEDIT_SOURCE_DIR) + "/samples/HALLFAME",
                               path_ + "/HALLFAME");
}

SampleDirectory::~SampleDirectory() {
    std::error_code ignored;
    // With an error code, a failed removal does not throw from the destructor.
    std::filesystem::remove_all(path_, ignored);
}

pc::TextVideo browseScreenVideo() {
    SampleDirectory dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    pc::ScriptedPc pc;
    app::HallOfFameEditor editor(pc);
    try {
        editor.run();
    } catch (const pc::ScriptExhausted&) {
    }
    // The working directory is process-wide: restored before dir's destructor deletes it.
    std::filesystem::current_path(previous);
    return pc.video();
}

}  // namespace bench
