#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/Pc.h"

namespace screen {

// The 80 x 25 colour text console the application prints on and reads keys
// from. Rows 1-24 scroll; row 25 is reached only through setCursor.
class TextConsole {
  public:
    explicit TextConsole(pc::Pc& pc);

    void clearScreen();
    void setColor(int foreground, int background);
    // In line: the program places the cursor before nearly every print.
    void setCursor(int row, int column) {
        if (row < 1 || row > pc::TextVideo::rows || column < 1 || column > pc::TextVideo::columns)
            refuseCursor();
        row_ = row;
        column_ = column;
        syncHardwareCursor();
    }
    // In line for what most prints are, all of the text within its row.
    void printText(std::string_view text, bool withLineEnd) {
        if (static_cast<int>(text.size()) > pc::TextVideo::columns + 1 - column_) {
            printAcrossRows(text, withLineEnd);
            return;
        }
        pc_.video().setCells(0, row_ - 1, column_ - 1, text, attribute_);
        column_ += static_cast<int>(text.size());
        if (withLineEnd) lineEnd();
        syncHardwareCursor();
    }
    // printText for a text the screen may show there already, as when a
    // screen is shown again: cells that hold it are left unwritten, so that
    // a reader of what was written has nothing there to look at.
    void reprintText(std::string_view text, bool withLineEnd) {
        if (static_cast<int>(text.size()) <= pc::TextVideo::columns + 1 - column_ &&
            pc_.video().holds(0, row_ - 1, column_ - 1, text, attribute_)) {
            column_ += static_cast<int>(text.size());
            if (withLineEnd) lineEnd();
            syncHardwareCursor();
            return;
        }
        printText(text, withLineEnd);
    }
    // How many writes screen row `row` (1-25) has had: while it stays the
    // same, the row holds what was last printed there.
    uint32_t rowWrites(int row) const { return pc_.video().rowWrites(0, row - 1); }
    void printNumber(int16_t value);
    // Never waits: "", one character, or code 0 followed by the scan code.
    std::string readKey();
    // Frequency in Hz (37-32767), duration in clock ticks (18.2 a second).
    void playTone(double frequency, double ticks);
    // Sleeps until a key is typed; for loops over readKey.
    void idleUntilKey() { pc_.waitForKey(); }

    int row() const { return row_; }
    int column() const { return column_; }
    uint8_t attribute() const { return attribute_; }

  private:
    static constexpr int scrollRows = 24;
    // printText for a text longer than the rest of its row.
    [[gnu::noinline]] void printAcrossRows(std::string_view text, bool withLineEnd);
    // In line: most prints end a line above the last.
    void lineEnd() {
        column_ = 1;
        if (row_ < scrollRows) {
            ++row_;
            return;
        }
        scrollAtLastRow();
    }
    [[gnu::noinline]] void scrollAtLastRow();
    void scrollUp();
    [[noreturn]] static void refuseCursor();
    void syncHardwareCursor() {
        auto& cursor = pc_.video().cursor[0];
        cursor.row = static_cast<uint8_t>(row_ - 1);
        cursor.column = static_cast<uint8_t>(
            (column_ > pc::TextVideo::columns ? pc::TextVideo::columns : column_) - 1);
    }

    pc::Pc& pc_;
    int row_ = 1;
    int column_ = 1;  // 81 after a character in column 80
    uint8_t attribute_ = 0x07;
};

}  // namespace screen
