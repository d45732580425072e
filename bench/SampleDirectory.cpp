/*
 * Runs the editor against a scripted PC inside a scratch directory. The constructor redirects the
 * state directory before any run, fillEveryField can then rewrite the sample, and runEditorIn
 * leaves its result in that directory and in the caller's PC.
 */
#include "SampleDirectory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace bench {

SampleDirectory::SampleDirectory() {
    // The programs run here keep their versions here too, never in the user's state.
    setenv("XDG_STATE_HOME", file("state").c_str(), 1);
}

void fillEveryField(const SampleDirectory& dir) {
    static constexpr const char* names[] = {"Constance Whitmore-Ray", "Bartholomew Okonkwo Jr",
                                            "Evangeline Marchetti V", "Maximilian Drake-Sousa",
                                            "Gwendolyn Abernathy Li", "Theodora Vasquez-Holms",
                                            "Sebastian Kowalczyk II", "Anastasia Featherstone"};
    std::vector<uint8_t> bytes = testing_support::readBytes(dir.file("HALLFAME"));
    // Room for 2 leading bytes and eight 32-byte records, 258 in all; a longer file keeps its
    // tail.
    bytes.resize(std::max<std::size_t>(bytes.size(), 2 + 8 * 32));
    for (int pilot = 0; pilot < 8; ++pilot) {
        uint8_t* record = bytes.data() + 2 + 32 * pilot;
        const std::string_view name = names[pilot];
        // Each name is exactly 22 characters, so nothing of the old one remains and the score at
        // offset 22 stays clear.
        std::copy(name.begin(), name.end(), record);
        const uint8_t rest[] = {
            0xFF, 0xFF, 0xFF, 0x7F,  // total score 2,147,483,647
            0xFF, 0x7F,              // best mission 32,767
            6,    0x7F, 4,    4};    // rank, flags and medals, theater, difficulty
        // These 10 bytes end the record: for pilot 7, offsets 248 to 257.
        std::copy(std::begin(rest), std::end(rest), record + 22);
    }
    testing_support::writeBytes(dir.file("HALLFAME"), bytes);
}

void runEditorIn(const SampleDirectory& dir, pc::ScriptedPc& pc) {
    const auto previous = std::filesystem::current_path();
    // The editor is given no path; the working directory, shared by the whole process, stands in
    // for one.
    std::filesystem::current_path(dir.path());
    app::HallOfFameEditor editor(pc);
    // Running out of keys is a script's normal end, so the directory is still restored below.
    try {
        editor.run();
    } catch (const pc::ScriptExhausted&) {
    }
    std::filesystem::current_path(previous);
}

pc::TextVideo browseScreenVideo() {
    SampleDirectory dir;
    pc::ScriptedPc pc;
    // With no keys queued, the run stops when the editor first needs one.
    runEditorIn(dir, pc);
    return pc.video();
}

}  // namespace bench
