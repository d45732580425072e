// What the browser page must show and play for a run: the editor on the
// scripted PC in DIRECTORY, typing the BIOS key words given (hex, with the
// held Shift, Ctrl and Alt bits after a colon: 2e03:04 is Ctrl-C), each once
// the program waits for a key. Prints page 0 at every such wait and the
// speaker's calls as JSON; the file in DIRECTORY is left as the run wrote it.
// usage: web_reference DIRECTORY [WORD[:HELD]...]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace {

const char* kindName(pc::ScriptedPc::SoundEvent::Kind kind) {
    switch (kind) {
        case pc::ScriptedPc::SoundEvent::On:
            return "on";
        case pc::ScriptedPc::SoundEvent::Off:
            return "off";
        case pc::ScriptedPc::SoundEvent::Wait:
            return "wait";
        case pc::ScriptedPc::SoundEvent::Queue:
            return "queue";
        case pc::ScriptedPc::SoundEvent::Silence:
            return "silence";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: web_reference DIRECTORY [WORD[:HELD]...]\n");
        return 2;
    }
    pc::ScriptedPc pc;
    for (int i = 2; i < argc; ++i) {
        char* rest = nullptr;
        const auto word = static_cast<uint16_t>(std::strtoul(argv[i], &rest, 16));
        const auto held =
            static_cast<uint8_t>(*rest == ':' ? std::strtoul(rest + 1, nullptr, 16) : 0);
        pc.later();
        pc.type(word, held);
    }
    app::HallOfFameEditor editor(pc);
    bool ended = true;
    try {
        editor.run();
    } catch (const pc::ScriptExhausted&) {
        ended = false;  // still running when the keys ran out, as a page left open
    }
    std::printf("{\"ended\":%s,\"report\":\"%s\",\"frames\":[", ended ? "true" : "false",
                editor.reportLine().c_str());
    for (std::size_t f = 0; f < pc.frames.size(); ++f) {
        std::printf("%s\"", f == 0 ? "" : ",");
        for (uint8_t byte : pc.frames[f].cells) std::printf("%02x", byte);
        std::printf("\"");
    }
    std::printf("],\"sounds\":[");
    for (std::size_t s = 0; s < pc.sounds.size(); ++s) {
        const auto& sound = pc.sounds[s];
        std::printf("%s{\"kind\":\"%s\",\"frequency\":%.17g,\"milliseconds\":%.17g}",
                    s == 0 ? "" : ",", kindName(sound.kind), sound.frequency, sound.milliseconds);
    }
    std::printf("]}\n");
    return 0;
}
