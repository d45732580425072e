// The field editor on the scripted PC under any key script: every call hands
// back a text of the field's length, the cursor ends inside the field (or
// just past it) and stands there on the screen, nothing outside the field's
// cells is painted, and no character appears that was neither in the field
// nor typed.
//
// Input: the field (length, source, fill, start, exit switches, place), then
// the keys, each a key of the US layout with modifiers or a raw BIOS word.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "fieldedit/FieldEditor.h"
#include "pc/KeyTable.h"
#include "pc/ScriptedPc.h"
#include "screen/DirectVideo.h"

namespace {

constexpr int keyCount = static_cast<int>(pc::Key::KeypadSlash) + 1;

struct Field {
    std::size_t length = 0;
    std::string source;
    int16_t attribute = 0x71, overwriteCursor = 0x0607, insertCursor = 0x0407, fill = ' ';
    int16_t row = 1, column = 1, page = 0;
    int16_t cursorKeysExit = 0, ctrlKeysExit = 0, acceptControlChars = 0;
    int16_t status = 1;
};

Field fieldFrom(fuzz::FuzzInput& input) {
    Field field;
    field.length = input.byte();  // 0 is refused, as is page 4 below
    field.source = input.text(input.byte() % (field.length + 1));
    field.fill = input.byte();
    field.status = input.word();
    const uint8_t switches = input.byte();
    field.cursorKeysExit = switches & 1;
    field.ctrlKeysExit = (switches >> 1) & 1;
    field.acceptControlChars = (switches >> 2) & 1;
    field.row = static_cast<int16_t>(1 + input.byte() % pc::TextVideo::rows);
    field.column = static_cast<int16_t>(1 + input.byte() % pc::TextVideo::columns);
    field.page = static_cast<int16_t>(input.byte() % 5);
    return field;
}

// Types the rest of the input; returns the character codes typed.
std::bitset<256> typeKeys(fuzz::FuzzInput& input, pc::ScriptedPc& pc) {
    std::bitset<256> typed;
    while (!input.empty()) {
        const uint8_t first = input.byte();
        const uint8_t second = input.byte();
        pc::BiosKey key;
        if (second & 0x80) {
            key = pc::BiosKey{first, input.byte(), static_cast<uint8_t>(second & 0x0F)};
        } else {
            const pc::Modifiers modifiers{
                .shift = (second & 1) != 0, .ctrl = (second & 2) != 0, .alt = (second & 4) != 0};
            const auto code = pc::pcKey(static_cast<pc::Key>(first % keyCount), modifiers);
            if (!code) continue;
            key = *code;
        }
        typed.set(key.character);
        pc.type(key);
    }
    return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    Field field = fieldFrom(input);
    pc::ScriptedPc pc;
    screen::DirectVideo video(pc.video());
    std::bitset<256> present = typeKeys(input, pc);
    for (char ch : field.source) present.set(static_cast<uint8_t>(ch));
    for (int ch : {int{' '}, field.fill & 0xFF, 0}) present.set(static_cast<std::size_t>(ch));

    fieldedit::FieldEditor editor(pc, video);
    // Cells counted from the start of all text memory; a field runs on into the next rows.
    constexpr int cellsPerPage = pc::TextVideo::pageBytes / 2;
    const int pageStart = field.page * cellsPerPage;
    const int firstCell = pageStart + (field.row - 1) * pc::TextVideo::columns + (field.column - 1);
    std::string text = field.source;
    for (;;) {
        constexpr int16_t untouched = -7;
        int16_t exitShift = untouched, exitScan = untouched, exitChar = untouched;
        std::string result(field.length, '?');
        int16_t status = field.status;
        const auto screenBefore = pc.video().memory;
        try {
            editor(text, field.attribute, field.overwriteCursor, field.insertCursor, field.fill,
                   field.row, field.column, field.page, field.cursorKeysExit, field.ctrlKeysExit,
                   field.acceptControlChars, exitShift, exitScan, exitChar, result, status);
        } catch (const pc::ScriptExhausted&) {
            break;
        }
        if (field.length == 0 || field.page > 3) {
            fuzz::require(status == (field.length == 0 ? fieldedit::FieldEditor::badFieldLength
                                                       : fieldedit::FieldEditor::badVideoPage),
                          "a bad length or page is refused with its status");
            fuzz::require(result == std::string(field.length, '?') && exitScan == untouched &&
                              pc.video().memory == screenBefore,
                          "a refused call writes nothing");
            break;
        }
        fuzz::require(result.size() == field.length, "the text keeps the field's length");
        fuzz::require(status >= 1 && static_cast<std::size_t>(status) <= field.length + 1,
                      "the cursor ends inside the field or just past it");
        fuzz::require(exitShift != untouched && exitScan != untouched && exitChar != untouched,
                      "an accepted call hands back the ending key");
        const auto& cursor = pc.video().cursor[static_cast<std::size_t>(field.page)];
        const int cursorCell = pageStart + cursor.row * pc::TextVideo::columns + cursor.column;
        fuzz::require(cursorCell == firstCell + status - 1,
                      "the screen's cursor stands at the position handed back");
        for (char ch : result) {
            fuzz::require(present.test(static_cast<uint8_t>(ch)),
                          "every character was in the field, typed, a blank or the fill");
        }
        const auto& screen = pc.video().memory;
        const auto fieldBegin = std::min<std::size_t>(2 * firstCell, screen.size());
        const auto fieldEnd = std::min<std::size_t>(fieldBegin + 2 * field.length, screen.size());
        fuzz::require(
            std::equal(screen.begin(), screen.begin() + fieldBegin, screenBefore.begin()) &&
                std::equal(screen.begin() + fieldEnd, screen.end(),
                           screenBefore.begin() + fieldEnd),
            "nothing outside the field is painted");
        // The next call edits what this one handed back, as the edit form does.
        text = result;
        field.status = status;
    }
    return 0;
}
