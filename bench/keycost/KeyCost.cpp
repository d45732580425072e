// The editor on a scripted PC that draws each screen with the renderer, as
// the terminal PC does, for a number of keys of one kind. Run under
// callgrind with N and then 2N keys: the difference is the work of N keys.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RecordingPc.h"
#include "SampleDirectory.h"
#include "terminal/TerminalOutput.h"

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    const int keys = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::string fixture = argc > 3 ? argv[3] : "";
    if ((kind != "typed" && kind != "space" && kind != "down") || keys <= 0 ||
        (fixture != "" && fixture != "full")) {
        std::fputs("usage: hofedit_keycost typed|space|down KEYS [full]\n", stderr);
        return 2;
    }
    bench::SampleDirectory dir;
    if (fixture == "full") bench::fillEveryField(dir);
    bench::RecordingPc pc;
    pc.renderer.emplace(terminal::TerminalOutput::forTerminal("xterm-256color", "UTF-8"));
    CALLGRIND_TOGGLE_COLLECT;  // the script is not the program's work
    if (kind != "space") pc.later().typeText("e");
    for (int i = 0; i < keys; ++i) {
        pc.later();
        if (kind == "space") {
            pc.typeText(" ");
        } else if (kind == "down") {
            pc.type(pc::Key::Down);
        } else if (i % 21 == 20) {
            pc.type(pc::Key::Home);  // back to the start of the 22-character name field
        } else {
            pc.typeText("a");
        }
    }
    CALLGRIND_TOGGLE_COLLECT;
    bench::runEditorIn(dir, pc);
    std::printf("%zu bytes\n", pc.bytesSent);
    return 0;
}
