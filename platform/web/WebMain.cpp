// hofedit in a web page: the editor on the browser PC, working on the
// hall-of-fame file the page has put into the current directory.
#include <emscripten/emscripten.h>

#include <exception>
#include <string>
#include <string_view>

#include "app/EditorWatcher.h"
#include "app/HallOfFameEditor.h"
#include "app/PilotForm.h"
#include "app/SaveLog.h"
#include "pc/Cp437.h"
#include "web/BrowserPc.h"
#include "web/PageFileCalls.h"
#include "web/PageImports.h"

namespace {
// The name the page gives the picked file.
constexpr const char* hallOfFameName = "HALLFAME";

// The modifiers of a key event, one bit each in its flags, by the names the
// page's events give them (getModifierState's).
struct KeyFlag {
    std::string_view modifier;
    int bit;
};
constexpr KeyFlag keyFlags[] = {
    {"Shift", 1}, {"Control", 2}, {"Alt", 4}, {"AltGraph", 8}, {"NumLock", 16},
};
constexpr int flagOf(std::string_view modifier) {
    for (const KeyFlag& flag : keyFlags) {
        if (flag.modifier == modifier) return flag.bit;
    }
    return 0;
}

// The editor's screen, pilot and field, told to the page as they change.
class PageWatcher final : public app::EditorWatcher {
  public:
    void shows(const State& state) override {
        const Field& field = state.field;
        hofedit_editor_state(static_cast<int>(state.screen), state.pilotNumber,
                             state.formChanged ? 1 : 0, state.editing ? 1 : 0, field.number,
                             field.label.c_str(), field.row, field.column, field.width,
                             reinterpret_cast<const uint8_t*>(field.text.data()),
                             field.overwriteCursor, field.insertCursor);
    }
};

// Each save told to the page, with the pilot's name as the form shows it.
class PageSaveLog final : public app::SaveLog {
  public:
    void saved(int pilotNumber, const app::PilotRecord& record) override {
        std::string name = app::formFromRecord(record).nameText;
        name.erase(name.find_last_not_of(' ') + 1);
        hofedit_saved(pilotNumber, pc::cp437ToUtf8(name).c_str());
    }
};
}  // namespace

extern "C" {

// The bit of a key event's flags for a modifier ("Shift", "Control", "Alt",
// "AltGraph", "NumLock"); 0 for any other name.
EMSCRIPTEN_KEEPALIVE int hofedit_key_flag(const char* modifier) {
    return flagOf(modifier);
}

// A keydown from the page, its modifiers in flags (hofedit_key_flag's bits).
// Returns 1 when the PC took the key (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int hofedit_key_event(const char* code, const char* key, int flags) {
    web::BrowserPc* pc = web::BrowserPc::running();
    if (pc == nullptr) return 0;
    const auto held = [flags](std::string_view modifier) {
        return (flags & flagOf(modifier)) != 0;
    };
    const web::KeyEvent event{.code = code,
                              .key = key,
                              .shift = held("Shift"),
                              .ctrl = held("Control"),
                              .alt = held("Alt"),
                              .altGraph = held("AltGraph"),
                              .numLock = held("NumLock")};
    return pc->keyPressed(event) ? 1 : 0;
}

// Text that an input method or a dead key composed, typed as its characters'
// keys. Returns how many keys that gave.
EMSCRIPTEN_KEEPALIVE int hofedit_text_typed(const char* text) {
    web::BrowserPc* pc = web::BrowserPc::running();
    return pc == nullptr ? 0 : static_cast<int>(pc->textTyped(text));
}

// The glyph the page draws for a character code.
EMSCRIPTEN_KEEPALIVE int hofedit_glyph(int code) {
    return static_cast<int>(pc::cp437ToUnicode(static_cast<uint8_t>(code)));
}
}

int main() {
    std::string report;
    try {
        web::BrowserPc pc;
        web::PageFileCalls calls(hallOfFameName);
        PageSaveLog saves;
        PageWatcher watcher;
        app::HallOfFameEditor editor(pc, calls, app::VersionKeeper::none(), saves, watcher);
        editor.run();
        pc.present();
        report = editor.reportLine();
    } catch (const std::exception& error) {
        report = std::string("hofedit: internal error: ") + error.what();
    }
    hofedit_ended(report.c_str());
    return 0;
}
