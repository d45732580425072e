/*
 * Prints text on page 0 of the PC's text memory, reads its keys and queues its tones. Row, column
 * and attribute are the state that every print shares, and a print leaves them where the next one
 * goes on. Whatever moves the position must end with syncHardwareCursor, or the PC's cursor stays
 * behind. Values out of range end in illegalFunctionCall, which does not return.
 */
#include "screen/TextConsole.h"

#include <algorithm>
#include <charconv>

#include "failure/FatalError.h"
#include "pc/ScanCodes.h"

namespace screen {

namespace {
constexpr int columns = pc::TextVideo::columns;
constexpr double ticksPerSecond = 1193182.0 / 65536.0;

constexpr failure::ErrorLocation consoleAt{0x1C11, 0x0031};

[[noreturn]] void illegalFunctionCall() {
    failure::fail(failure::message::illegalFunctionCall, consoleAt);
}
}  // namespace

TextConsole::TextConsole(pc::Pc& pc) : pc_(pc) {
    // A running program shows no cursor until an editor asks for one.
    pc_.video().cursorShape = pc::TextVideo::hiddenCursor;
    syncHardwareCursor();
}

void TextConsole::clearScreen() {
    auto& video = pc_.video();
    for (int row = 0; row < pc::TextVideo::rows; ++row)
        video.fillCells(0, row, 0, columns, ' ', attribute_);
    row_ = 1;
    column_ = 1;
    syncHardwareCursor();
}

void TextConsole::setColor(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        illegalFunctionCall();
    // Bit 7 is blink, bits 4-6 the background, bits 0-3 the foreground. Foreground 30 on
    // background 1 gives 16 + 14 + 128 = 158; backgrounds 8-15 come out as 0-7.
    attribute_ = static_cast<uint8_t>((background % 8) * 16 + foreground % 16 +
                                      (foreground >= 16 ? 128 : 0));
}

void TextConsole::refuseCursor() {
    illegalFunctionCall();
}

void TextConsole::printAcrossRows(std::string_view text, bool withLineEnd) {
    // A text too long for the rest of its row starts on a fresh one: 20 characters at column 70,
    // where 11 fit, all go on the next row.
    if (column_ != 1) lineEnd();
    // As many characters at a time as the row holds.
    while (!text.empty()) {
        // Wraps only when more text follows, so a text of exactly 160 characters ends with column_
        // at 81 on its second row. It also keeps count below at 1 or more, so the loop ends.
        if (column_ > columns) lineEnd();
        const auto count = std::min(text.size(), static_cast<std::size_t>(columns + 1 - column_));
        pc_.video().setCells(0, row_ - 1, column_ - 1, text.substr(0, count), attribute_);
        column_ += static_cast<int>(count);
        text.remove_prefix(count);
    }
    if (withLineEnd) lineEnd();
    syncHardwareCursor();
}

void TextConsole::printNumber(int16_t value) {
    // A sign (a blank for a positive number), the digits, a blank.
    char text[8];
    text[0] = value < 0 ? '-' : ' ';
    // Negated as an int, since 32768 does not fit an int16_t. The longest result, "-32768 ", takes
    // 7 of the 8 bytes.
    char* end = std::to_chars(text + 1, text + 7,
                              value < 0 ? -static_cast<int>(value) : static_cast<int>(value))
                    .ptr;
    *end++ = ' ';
    printText(std::string_view(text, static_cast<std::size_t>(end - text)), true);
}

std::string TextConsole::readKey() {
    // The enhanced service, so that every key counts (F11 and F12 too); a grey
    // cursor key reads like its keypad twin.
    if (!pc_.checkKey(true)) return {};
    const pc::BiosKey key = pc_.readKey(true);
    const bool greyKey =
        key.character == pc::greyKeyMarker && key.scan != 0 && key.scan != pc::scan::greyKeypad;
    // A character with the grey marker still counts as typed text when its scan code is 0 or
    // greyKeypad; other marked keys fall through to the two-byte form.
    if (key.character != 0 && !greyKey) return std::string(1, static_cast<char>(key.character));
    return std::string{'\0', static_cast<char>(key.scan)};
}

void TextConsole::playTone(double frequency, double ticks) {
    if (frequency < 37 || frequency > 32767 || ticks < 0 || ticks >= 65536) illegalFunctionCall();
    // Ticks become milliseconds: 18.2 ticks are about 1000.
    pc_.queueTone(frequency, ticks * 1000.0 / ticksPerSecond);
}

void TextConsole::scrollAtLastRow() {
    // Row 25 comes here too: a line ended there moves the position up to row 24 and scrolls the
    // rows above, leaving row 25 itself as it was.
    row_ = scrollRows;
    scrollUp();
}

void TextConsole::scrollUp() {
    auto& video = pc_.video();
    // From the top down, so that each row is copied before it is overwritten.
    for (int row = 0; row + 1 < scrollRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            video.setCell(0, row, column, video.character(0, row + 1, column),
                          video.attribute(0, row + 1, column));
        }
    }
    video.fillCells(0, scrollRows - 1, 0, columns, ' ', attribute_);
}

}  // namespace screen
