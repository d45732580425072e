// hofedit in a web page: the editor on the browser PC, working on the
// hall-of-fame file the page has put into the current directory.
#include <emscripten/emscripten.h>

#include <exception>
#include <string>

#include "app/HallOfFameEditor.h"
#include "pc/Cp437.h"
#include "web/BrowserPc.h"
#include "web/PageFileCalls.h"
#include "web/PageImports.h"

namespace {
// The name the page gives the picked file.
constexpr const char* hallOfFameName = "HALLFAME";
}  // namespace

extern "C" {

// A keydown from the page; flags: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGr, 16 NumLock.
// Returns 1 when the PC took the key (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int hofedit_key_event(const char* code, const char* key, int flags) {
    web::BrowserPc* pc = web::BrowserPc::running();
    if (pc == nullptr) return 0;
    const web::KeyEvent event{.code = code,
                              .key = key,
                              .shift = (flags & 1) != 0,
                              .ctrl = (flags & 2) != 0,
                              .alt = (flags & 4) != 0,
                              .altGraph = (flags & 8) != 0,
                              .numLock = (flags & 16) != 0};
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
        app::HallOfFameEditor editor(pc, calls);
        editor.run();
        pc.present();
        report = editor.reportLine();
    } catch (const std::exception& error) {
        report = std::string("hofedit: internal error: ") + error.what();
    }
    hofedit_ended(report.c_str());
    return 0;
}
