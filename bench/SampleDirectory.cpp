#include "SampleDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace bench {

SampleDirectory::SampleDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hofedit-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    // The programs run here keep their versions here too, never in the user's state.
    setenv("XDG_STATE_HOME", (path_ + "/state").c_str(), 1);
    std::filesystem::copy_file(std::string(HOFEDIT_SOURCE_DIR) + "/samples/HALLFAME",
                               path_ + "/HALLFAME");
}

SampleDirectory::~SampleDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void runEditorIn(const SampleDirectory& dir, pc::ScriptedPc& pc) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    app::HallOfFameEditor editor(pc);
    try {
        editor.run();
    } catch (const pc::ScriptExhausted&) {
    }
    std::filesystem::current_path(previous);
}

pc::TextVideo browseScreenVideo() {
    SampleDirectory dir;
    pc::ScriptedPc pc;
    runEditorIn(dir, pc);
    return pc.video();
}

}  // namespace bench
