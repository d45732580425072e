#pragma once
#include <cstdint>
#include <string>

#include "pc/Pc.h"
#include "screen/DirectVideo.h"

namespace fieldedit {

// Edits one text field in place on the text screen until a key that it does
// not use itself, then hands back the edited text, that key's codes and the
// cursor position. The caller paints the field before the call.
class FieldEditor {
  public:
    // `video` paints pc's own text memory, which the editor reads back so
    // that it writes only the cells that do not hold their text already.
    FieldEditor(pc::Pc& pc, screen::DirectVideo& video) : pc_(pc), video_(video) {}

    // Status codes written into cursorStatus by a rejected call.
    static constexpr int16_t badFieldLength = 257;
    static constexpr int16_t sourceTooLong = 258;
    static constexpr int16_t badVideoPage = 259;

    // Every argument is the caller's variable; the outcome comes back through
    // them. cursorStatus is the start position on entry (0: the first
    // non-blank character of sourceText) and the final position, or one of the
    // status codes above, on return. Only an accepted call writes resultText
    // and the three exit codes.
    void operator()(std::string& sourceText, int16_t& fieldAttribute, int16_t& overwriteCursor,
                    int16_t& insertCursor, int16_t& fillCharacter, int16_t& fieldRow,
                    int16_t& fieldColumn, int16_t& videoPage, int16_t& cursorKeysExit,
                    int16_t& ctrlKeysExit, int16_t& acceptControlChars, int16_t& exitShiftCode,
                    int16_t& exitScanCode, int16_t& exitCharCode, std::string& resultText,
                    int16_t& cursorStatus);

  private:
    pc::Pc& pc_;
    screen::DirectVideo& video_;
};

}  // namespace fieldedit
