#include "pc/TextVideo.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace pc {

namespace {
// Each video object, copies included, is told apart by a number of its own.
uint64_t newIdentity() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

TextVideo::TextVideo() : identity_(newIdentity()) {
    // The screen DOS leaves behind: blanks in light grey on black.
    for (std::size_t i = 0; i < memory.bytes_.size(); i += 2) {
        memory.bytes_[i] = ' ';
        memory.bytes_[i + 1] = 0x07;
    }
}

TextVideo::TextVideo(const TextVideo& other)
    : memory(other.memory),
      cursor(other.cursor),
      cursorShape(other.cursorShape),
      equipmentWord(other.equipmentWord),
      identity_(newIdentity()) {
    for (std::size_t i = 0; i < rowWrites_.size(); ++i) rowWrites_[i] = other.rowWrites_[i] + 1;
}

TextVideo& TextVideo::operator=(const TextVideo& other) {
    if (this == &other) return *this;
    memory = other.memory;
    cursor = other.cursor;
    cursorShape = other.cursorShape;
    equipmentWord = other.equipmentWord;
    identity_ = newIdentity();
    // Each row may hold something else now; the counts only ever go up.
    for (std::size_t i = 0; i < rowWrites_.size(); ++i)
        rowWrites_[i] = std::max(rowWrites_[i], other.rowWrites_[i]) + 1;
    return *this;
}

void TextVideo::setCellAt(std::size_t offset, uint8_t ch, uint8_t attr) {
    memory.bytes_[offset] = ch;
    memory.bytes_[offset + 1] = attr;
    noteWrittenAt(offset);
    if (offset % 2 != 0) noteWrittenAt(offset + 1);
}

void TextVideo::fillCells(int page, int row, int column, int count, uint8_t ch, uint8_t attr) {
    uint8_t* cell = &memory.bytes_[offsetOf(page, row, column)];
    for (int i = 0; i < count; ++i, cell += 2) {
        cell[0] = ch;
        cell[1] = attr;
    }
    if (count > 0) noteWritten(page, row, column, column + count);
}

void TextVideo::noteWrittenAt(std::size_t offset) {
    // The bytes past the last row of a page belong to no row on the screen.
    const std::size_t within = offset % pageBytes;
    const auto row = static_cast<int>(within / (columns * 2));
    const auto column = static_cast<int>(within % (columns * 2) / 2);
    if (row < rows) noteWritten(static_cast<int>(offset / pageBytes), row, column, column + 1);
}

bool TextVideo::cursorVisible() const {
    const int start = cursorShape >> 8;
    const int end = cursorShape & 0xFF;
    // Bit 5 of the start line turns the cursor off; so does a start below the end.
    return (start & 0x20) == 0 && start <= end;
}

TextVideo::Written TextVideo::takeWritten(int page, Reading& reading) const {
    Written written;
    if (reading.video == identity_ && reading.epoch == epoch_) {
        written.rows = rowsWritten_[static_cast<std::size_t>(page)];
        const RowMark* marks = &marks_[static_cast<std::size_t>(page * rows)];
        for (Rows left = written.rows; left != 0; left &= left - 1) {
            const int row = std::countr_zero(left);
            written.columns[row] = {marks[row].first, marks[row].end};
        }
    }
    // A new epoch: every mark is now old.
    ++epoch_;
    rowsWritten_.fill(0);
    reading = {identity_, epoch_};
    return written;
}

}  // namespace pc
