/*
 * Runs the keyboard buffer and the console output on top of the hooks a platform supplies. Keys go
 * from collectKeys into buffer_, where checkKey looks at the front and readKey removes it. Only
 * readKey updates the held and Insert bits, so shiftState describes the last key taken, not the
 * last one typed. Console text goes through teletype into page 0 of the video memory.
 */
#include "pc/Pc.h"

#include "pc/ScanCodes.h"

namespace pc {

namespace {
// The character tells Ins from keypad 0, which shares scan code 0x52 but carries 0x30.
bool isInsertKey(BiosKey key) {
    return key.scan == scan::ins && (key.character == 0 || key.character == greyKeyMarker);
}
}  // namespace

std::optional<BiosKey> Pc::checkKey(bool enhanced) {
    for (;;) {
        if (buffer_.empty()) collectKeys(false);
        if (buffer_.empty()) return std::nullopt;
        if (enhanced) return buffer_.front();
        if (auto key = toStandardService(buffer_.front())) return key;
        // The standard service discards keys it does not know.
        buffer_.pop_front();
    }
}

BiosKey Pc::readKey(bool enhanced) {
    for (;;) {
        while (buffer_.empty()) collectKeys(true);
        const BiosKey stored = buffer_.front();
        buffer_.pop_front();
        // Done before the standard-service filter, so a key that is then dropped still sets the
        // modifiers.
        held_ = stored.held & shift::heldKeys;
        if (isInsertKey(stored)) locks_ ^= shift::insert;
        if (enhanced) return stored;
        if (auto key = toStandardService(stored)) return *key;
    }
}

uint8_t Pc::shiftState() const {
    return static_cast<uint8_t>(held_ | locks_);
}

void Pc::flushKeyboard() {
    discardPendingInput();
    buffer_.clear();
}

void Pc::waitForKey() {
    while (buffer_.empty()) collectKeys(true);
}

void Pc::writeStandardOutput(std::string_view text) {
    if (!standardOutputIsConsole()) {
        writeRedirectedOutput(text);
        return;
    }
    for (char ch : text) teletype(static_cast<uint8_t>(ch));
}

// BIOS teletype output on page 0: characters take the attribute their cell
// already has; a line feed on the last row scrolls the whole screen.
void Pc::teletype(uint8_t ch) {
    auto& cursor = video_.cursor[0];
    const auto lineFeed = [&] {
        if (cursor.row + 1 < TextVideo::rows) {
            ++cursor.row;
            return;
        }
        // Read before the rows move, while the cursor's cell still has its old attribute.
        const uint8_t fill = video_.attribute(0, cursor.row, cursor.column);
        // Going from the top down, each row is copied up before it is overwritten itself.
        for (int row = 0; row + 1 < TextVideo::rows; ++row) {
            for (int column = 0; column < TextVideo::columns; ++column) {
                video_.setCell(0, row, column, video_.character(0, row + 1, column),
                               video_.attribute(0, row + 1, column));
            }
        }
        for (int column = 0; column < TextVideo::columns; ++column) {
            video_.setCell(0, TextVideo::rows - 1, column, ' ', fill);
        }
    };
    switch (ch) {
        case '\r':
            cursor.column = 0;
            return;
        case '\n':
            lineFeed();
            return;
        case '\b':
            if (cursor.column > 0) --cursor.column;
            return;
        // Without this case the bell code would be drawn as a glyph and move the cursor.
        case 7:
            return;
        default:
            break;
    }
    video_.setCharacter(0, cursor.row, cursor.column, ch);
    if (++cursor.column >= TextVideo::columns) {
        // The column is reset first, so a scroll caused by wrapping takes its fill attribute from
        // the first column.
        cursor.column = 0;
        lineFeed();
    }
}

}  // namespace pc
