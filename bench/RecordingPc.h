#pragma once
// A scripted PC that keeps page 0 (cursor included) each time the program
// waits for a key, and may draw it with a renderer as the terminal PC does.
#include <valgrind/callgrind.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/ScriptedPc.h"
#include "terminal/ScreenRenderer.h"

namespace bench {

class RecordingPc : public pc::ScriptedPc {
  public:
    std::vector<pc::TextVideo> screens;
    // Set: each wait draws the screen with it, as the terminal PC does, and
    // keeps no copies.
    std::optional<terminal::ScreenRenderer> renderer;
    std::size_t bytesSent = 0;

  protected:
    void collectKeys(bool wait) override {
        if (wait && !keyBuffered()) {
            if (renderer) {
                bytesSent += renderer->frame(video()).size();
            } else {
                screens.push_back(video());
            }
        }
        // The script's own work is no part of the program's: not counted
        // when run under callgrind.
        CALLGRIND_TOGGLE_COLLECT;
        pc::ScriptedPc::collectKeys(wait);
        CALLGRIND_TOGGLE_COLLECT;
    }
};

}  // namespace bench
