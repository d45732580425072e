#pragma once
#include <cstdint>
#include <string>

namespace app {

// Told what the editor is at, for a platform that says more than page 0
// shows (the page's status line, its text mirror, its large field): which
// screen, which pilot, which field is being edited and where it lies. Told
// again whenever any of it changes; what is made of it is not the editor's
// business.
class EditorWatcher {
  public:
    enum class Screen { other, browse, form };  // other: the start, the missing file, the end

    // The field being edited: where it lies on page 0 and how it began. What
    // has been typed into it is in its cells; its mode shows in the cursor's
    // shape, one of the two given here.
    struct Field {
        int number = 0;     // 1-13, in the form's order
        std::string label;  // UTF-8, as the screen names it, without its leader
        int row = 0;        // of page 0, from 0
        int column = 0;
        int width = 0;
        std::string text;  // CP437, as the field began
        uint16_t overwriteCursor = 0;
        uint16_t insertCursor = 0;
    };

    struct State {
        Screen screen = Screen::other;
        int pilotNumber = 0;  // 1-8 on the browse screen and the form
        // The form holds texts its record has not (as of the field's start).
        bool formChanged = false;
        bool editing = false;  // field is the one being edited
        Field field;
    };

    virtual ~EditorWatcher() = default;
    virtual void shows(const State& state) = 0;

    // Watches nothing.
    static EditorWatcher& none() {
        static struct : EditorWatcher {
            void shows(const State&) override {}
        } watcher;
        return watcher;
    }
};

}  // namespace app
