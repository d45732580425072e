#include "SampleDirectory.h"

#include <cstdlib>
#include <filesystem>

#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace bench {

SampleDirectory::SampleDirectory() {
    // The programs run here keep their versions here too, never in the user's state.
    setenv("XDG_STATE_HOME", file("state").c_str(), 1);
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
