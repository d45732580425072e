#include "fieldedit/FieldEditor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "fieldedit/KeyCodes.h"
#include "fieldedit/SpeakerBeep.h"
#include "pc/ScanCodes.h"

namespace fieldedit {

namespace {

constexpr int maxFieldLength = 255;
constexpr int screenColumns = pc::TextVideo::columns;
constexpr uint8_t space = ' ';
constexpr uint8_t nul = 0;

namespace scan = pc::scan;

namespace character {
constexpr uint8_t backspace = 8;
constexpr uint8_t enter = 13;
constexpr uint8_t esc = 27;
constexpr uint8_t firstPrintable = 32;
}  // namespace character

struct Settings {
    uint8_t attribute;
    uint8_t fill;
    uint16_t overwriteShape;
    uint16_t insertShape;
    int16_t row;
    int16_t column;
    int16_t page;
    bool cursorKeysExit;
    bool ctrlKeysExit;
    bool acceptControlChars;
};

struct EndingKey {
    uint8_t shiftCode;
    KeyCodes codes;
};

// A key as read, before its action.
struct Stroke {
    EndingKey key;
    bool endsAtOnce;  // read with Ctrl held while every such key ends the edit
};

// The state of one call between the start and the write-back.
class Session {
  public:
    Session(pc::Pc& pc, screen::DirectVideo& video, const Settings& settings, int length,
            std::string_view source, int start)
        : pc_(pc), video_(video), settings_(settings), length_(length), source_(source) {
        // The end cell holds a NUL also when the source fills the field, so Ctrl-Right from past
        // the end goes back to L there as it does on a shorter text.
        std::copy(source.begin(), source.end(), cells_.begin() + 1);
        std::fill(cells_.begin() + 1 + static_cast<std::ptrdiff_t>(source.size()),
                  cells_.begin() + 1 + length_, settings_.fill);
        cells_[0] = nul;
        cells_[static_cast<std::size_t>(length_) + 1] = nul;
        cursor_ = start;
        enhanced_ = pc_.enhancedKeyboard();
        insert_ = (pc_.shiftState() & pc::shift::insert) != 0;
    }

    EndingKey run() {
        for (;;) {
            placeCursor();
            std::optional<Stroke> stroke;
            do stroke = nextKey();
            while (!stroke);
            if (stroke->endsAtOnce || endsEdit(stroke->key.codes)) return stroke->key;
        }
    }

    // Puts a NUL after the last cell that is not blank; the blanks after it stay.
    void trim() { cells_[lastNonBlank() + 1] = nul; }

    int cursor() const { return cursor_; }
    std::span<const uint8_t> field() const {
        return std::span(cells_).subspan(1, static_cast<std::size_t>(length_));
    }

  private:
    void placeCursor() {
        int row = settings_.row;
        int column = settings_.column + cursor_ - 1;
        // A field longer than the rest of its row goes on at column 1 of the next.
        while (column > screenColumns) {
            column -= screenColumns;
            ++row;
        }
        pc_.video().cursor[static_cast<std::size_t>(settings_.page)] = {
            static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1)};
    }

    // One pass of the wait: shows the cursor, reads a key and sorts out Ctrl.
    // Empty when the key was Ctrl-C or Ctrl-Break, dropped with a beep.
    std::optional<Stroke> nextKey() {
        pc_.video().cursorShape = insert_ ? settings_.insertShape : settings_.overwriteShape;
        // A look first, then the key, which waits for one when the look found none.
        pc_.checkKey(enhanced_);
        const pc::BiosKey key = pc_.readKey(enhanced_);
        const KeyCodes codes = normaliseKeyCodes({key.scan, key.character});

        const uint8_t state = pc_.shiftState();
        pc_.video().cursorShape = pc::TextVideo::hiddenCursor;
        // Each Shift key counts once, so both together give 2.
        uint8_t shiftCode = ((state & pc::shift::rightShift) ? 1 : 0) +
                            ((state & pc::shift::leftShift) ? 1 : 0) +
                            ((state & pc::shift::ctrl) ? 4 : 0);
        if (state & pc::shift::ctrl) {
            if (settings_.ctrlKeysExit) return Stroke{{shiftCode, codes}, true};
            if (codes.scan == scan::c || codes.scan == scan::ctrlBreak) {
                SpeakerBeep(pc_);
                return std::nullopt;
            }
        }
        if (state & pc::shift::alt) shiftCode += 8;
        return Stroke{{shiftCode, codes}, false};
    }

    // Acts on one key; true when the key ends the edit.
    bool endsEdit(KeyCodes key) {
        if (key.character != 0) return actOnCharacter(key.character);
        if (settings_.cursorKeysExit && key.scan != scan::ins && key.scan != scan::del) {
            return true;
        }
        switch (key.scan) {
            case scan::ins:
                insert_ = !insert_;
                return false;
            case scan::del:
                if (pastEnd()) {
                    SpeakerBeep(pc_);
                } else {
                    deleteAt(cursor_);
                }
                return false;
            case scan::home:
                cursor_ = 1;
                return false;
            case scan::left:
                if (cursor_ > 1) --cursor_;
                return false;
            case scan::right:
                moveRight();
                return false;
            case scan::end:
                moveToEnd();
                return false;
            case scan::ctrlLeft:
                wordLeft();
                return false;
            case scan::ctrlRight:
                wordRight();
                return false;
            case scan::ctrlEnd:
                for (int p = cursor_; p <= length_; ++p) cells_[p] = settings_.fill;
                redraw(cursor_, length_);
                return false;
            default:
                return true;
        }
    }

    bool actOnCharacter(uint8_t ch) {
        switch (ch) {
            case character::backspace:
                if (cursor_ > 1) deleteAt(--cursor_);
                return false;
            case character::enter:
            case character::esc:
                return true;
            default:
                if (ch >= character::firstPrintable || settings_.acceptControlChars)
                    typeCharacter(ch);
                return false;
        }
    }

    void typeCharacter(uint8_t ch) {
        if (pastEnd()) {
            SpeakerBeep(pc_);
            return;
        }
        // Insert mode pushes the last cell's character out of a full field.
        const int at = cursor_++;
        if (insert_) {
            for (int p = length_; p > at; --p) cells_[p] = cells_[p - 1];
        }
        cells_[at] = ch;
        redraw(at, insert_ ? length_ : at);
    }

    void deleteAt(int position) {
        for (int p = position; p < length_; ++p) cells_[p] = cells_[p + 1];
        cells_[length_] = settings_.fill;
        redraw(position, length_);
    }

    void moveRight() {
        if (cursor_ < length_) {
            if (cells_[cursor_ + 1] == settings_.fill) {
                cells_[cursor_ + 1] = space;
                redraw(cursor_ + 1, cursor_ + 1);
            }
            ++cursor_;
        } else {
            SpeakerBeep(pc_);
            if (pastEnd()) SpeakerBeep(pc_);
        }
    }

    void moveToEnd() {
        const int last = lastNonBlank();
        if (last == 0) return;
        cells_[last + 1] = space;
        redraw(last + 1, last + 1);
        cursor_ = last + 1;
    }

    // Stops on the character after the next space; never goes past L.
    void wordRight() {
        if (cells_[cursor_] == settings_.fill) return;
        for (int p = cursor_ + 1;; ++p) {
            if (p >= length_) {
                cursor_ = length_;
                return;
            }
            if (separatesWords(cells_[p])) {
                cursor_ = p + 1;
                return;
            }
        }
    }

    // Stops on the last character of the word before the previous space.
    void wordLeft() {
        if (cursor_ == 1) return;
        for (int p = cursor_ - 1;; --p) {
            if (p == 1) {
                cursor_ = 1;
                return;
            }
            if (p >= length_) {
                cursor_ = length_;
                return;
            }
            if (separatesWords(cells_[p])) {
                cursor_ = p - 1;
                return;
            }
        }
    }

    // A fill character other than a space parts words just as a space does.
    bool separatesWords(uint8_t ch) const { return ch == space || ch == settings_.fill; }
    bool blank(uint8_t ch) const { return ch == space || ch == settings_.fill || ch == nul; }
    bool pastEnd() const { return cursor_ > length_; }
    // Looked for at the first repaint only: most fields are left with none.
    bool mayHoldNul() {
        if (!nulKnown_) {
            mayHoldNul_ = settings_.fill == nul || source_.find('\0') != std::string_view::npos;
            nulKnown_ = true;
        }
        return mayHoldNul_;
    }

    // 0 when every cell of the field is blank.
    int lastNonBlank() const {
        int p = length_;
        while (p > 0 && blank(cells_[p])) --p;
        return p;
    }

    // Shows the field as a whole repaint would (its cells up to the first
    // NUL), writing only the cells whose screen cell differs: those of
    // from..to, which the last action may have changed, and any the repaints
    // before did not reach. The first repaint goes over every cell.
    void redraw(int from, int to) {
        const auto cells = field();
        const int end = mayHoldNul() ? firstNulFrom(from) : length_ + 1;
        int first = from;
        int last = std::min(to, end - 1);
        if (drawnEnd_ < end) {
            first = std::min(first, drawnEnd_);
            last = end - 1;
        }
        drawnEnd_ = end;
        while (first <= last && shows(first)) ++first;
        // The first cell left does not show: the last is looked at only if another.
        while (last > first && shows(last)) --last;
        if (first > last) return;
        // Cells before the end hold no NUL.
        if (first == last) {
            video_.VideoWriteCell(settings_.row, static_cast<int16_t>(settings_.column + first - 1),
                                  settings_.page, settings_.attribute,
                                  cells_[static_cast<std::size_t>(first)]);
            return;
        }
        video_.VideoWriteBuffer(settings_.row, static_cast<int16_t>(settings_.column + first - 1),
                                settings_.page, settings_.attribute,
                                cells.subspan(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1)));
    }

    // The field's first NUL (L + 1 for none) once cells from `from` on may
    // have changed: one before them is still the first, else it is looked
    // for from there.
    int firstNulFrom(int from) {
        if (firstNul_ == 0 || firstNul_ >= from) {
            const int start = firstNul_ == 0 ? 1 : from;
            const void* at = std::memchr(cells_.data() + start, nul,
                                         static_cast<std::size_t>(length_ + 1 - start));
            firstNul_ = at == nullptr
                            ? length_ + 1
                            : static_cast<int>(static_cast<const uint8_t*>(at) - cells_.data());
        }
        return firstNul_;
    }

    // Whether cell p of the field is on the screen as a repaint leaves it
    // (a cell past the adapter's memory is never written). Its offset wraps
    // as the video write's does.
    bool shows(int p) const {
        const auto offset =
            static_cast<uint16_t>(fieldOffset_ + static_cast<uint16_t>(2 * (p - 1)));
        const auto& memory = pc_.video().memory;
        if (offset + 1u >= memory.size()) return true;
        return memory[offset] == cells_[static_cast<std::size_t>(p)] &&
               memory[offset + 1u] == settings_.attribute;
    }

    pc::Pc& pc_;
    screen::DirectVideo& video_;
    const Settings settings_;
    const int length_;
    // Cells 1 to L hold the field and cell L + 1 is the end cell; cell 0 is unused.
    // None past L + 1 is ever read, so only those the session sets are set:
    // clearing all of them cost more than the rest of entering a field.
    std::array<uint8_t, maxFieldLength + 2> cells_;
    // Cells 1 to drawnEnd_ - 1 are on the screen as the cells hold them,
    // but for those an action has changed since its repaint.
    int drawnEnd_ = 1;
    // The caller's text, which stays as it is for the session.
    const std::string_view source_;
    // A NUL comes only from the source or the fill: no key types one.
    bool nulKnown_ = false;
    bool mayHoldNul_ = true;
    // The first NUL as the last repaint found it, 0 before the first.
    int firstNul_ = 0;
    // The field's first cell in text memory, as the video write finds it.
    const uint16_t fieldOffset_ = static_cast<uint16_t>(
        static_cast<uint16_t>((settings_.row - 1) * 160 + (settings_.column - 1) * 2) +
        settings_.page * pc::TextVideo::pageBytes);
    int cursor_ = 1;
    bool enhanced_ = true;
    bool insert_ = false;
};

// The start position: 0 asks for the first character of the source that is
// neither a space nor the fill character; positions past L + 1 are clamped.
int startPosition(int16_t cursorStatus, std::string_view source, uint8_t fill, int length) {
    if (cursorStatus == 0) {
        const auto first = std::find_if(source.begin(), source.end(), [&](char ch) {
            const auto code = static_cast<uint8_t>(ch);
            return code != space && code != fill;
        });
        return first == source.end() ? 1 : static_cast<int>(first - source.begin()) + 1;
    }
    return std::min(static_cast<int>(static_cast<uint16_t>(cursorStatus)), length + 1);
}

}  // namespace

// The stand-in PC has no interrupt table: Ctrl-Break reaches the editor only
// as the key code 0000, which the key loop drops with a beep.
void FieldEditor::operator()(std::string& sourceText, int16_t& fieldAttribute,
                             int16_t& overwriteCursor, int16_t& insertCursor,
                             int16_t& fillCharacter, int16_t& fieldRow, int16_t& fieldColumn,
                             int16_t& videoPage, int16_t& cursorKeysExit, int16_t& ctrlKeysExit,
                             int16_t& acceptControlChars, int16_t& exitShiftCode,
                             int16_t& exitScanCode, int16_t& exitCharCode, std::string& resultText,
                             int16_t& cursorStatus) {
    const std::size_t length = resultText.size();
    if (length == 0 || length > maxFieldLength) {
        cursorStatus = badFieldLength;
        return;
    }
    if (static_cast<uint16_t>(videoPage) > 3) {
        cursorStatus = badVideoPage;
        return;
    }
    if (sourceText.size() > length) {
        cursorStatus = sourceTooLong;
        return;
    }

    const Settings settings{
        .attribute = static_cast<uint8_t>(fieldAttribute & 0xFF),
        .fill = static_cast<uint8_t>(fillCharacter & 0xFF),
        .overwriteShape = static_cast<uint16_t>(overwriteCursor),
        .insertShape = static_cast<uint16_t>(insertCursor),
        .row = fieldRow,
        .column = fieldColumn,
        .page = videoPage,
        .cursorKeysExit = cursorKeysExit != 0,
        .ctrlKeysExit = ctrlKeysExit != 0,
        .acceptControlChars = acceptControlChars != 0,
    };
    const int fieldLength = static_cast<int>(length);
    Session session(pc_, video_, settings, fieldLength, sourceText,
                    startPosition(cursorStatus, sourceText, settings.fill, fieldLength));
    const EndingKey ending = session.run();

    session.trim();
    cursorStatus = static_cast<int16_t>(session.cursor());
    const auto field = session.field();
    std::copy(field.begin(), field.end(), resultText.begin());
    exitShiftCode = ending.shiftCode;
    exitScanCode = ending.codes.scan;
    exitCharCode = ending.codes.character;
}

}  // namespace fieldedit
