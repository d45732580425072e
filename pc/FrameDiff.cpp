#include "pc/FrameDiff.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc {

namespace {

bool sameCell(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1];
}

}  // namespace

int FrameDiff::Frame::cells() const {
    int count = 0;
    for (const Run& run : runs) count += run.end - run.first;
    return count;
}

FrameDiff::Rectangle FrameDiff::Frame::bounds() const {
    Rectangle rectangle;
    for (const Run& run : runs) rectangle.add(run.row, run.first, run.end);
    return rectangle;
}

void FrameDiff::Rectangle::add(int row, int first, int end) {
    top = std::min(top, row);
    bottom = std::max(bottom, row + 1);
    left = std::min(left, first);
    right = std::max(right, end);
}

FrameDiff::Frame FrameDiff::next(const TextVideo& video) {
    runCount_ = 0;
    const uint8_t* page = video.memory.data();
    // Only the cells written since the last frame can differ from it.
    TextVideo::Written written = video.takeWritten(0, reading_);
    Frame frame;
    if (everything_) {
        std::memcpy(shown_.data(), page, shown_.size());
        for (int row = 0; row < TextVideo::rows; ++row)
            runs_[static_cast<std::size_t>(runCount_++)] = {static_cast<uint8_t>(row), 0,
                                                            TextVideo::columns};
    } else {
        for (TextVideo::Rows rows = written.rows; rows != 0; rows &= rows - 1) {
            const int row = std::countr_zero(rows);
            compareRow(page, row, written.columns[static_cast<std::size_t>(row)]);
        }
    }
    const TextVideo::Cursor cursor = video.cursor[0];
    const bool visible = video.cursorVisible();
    frame.cursorMoved = everything_ || cursor.row != cursor_.row || cursor.column != cursor_.column;
    frame.cursorShapeChanged =
        everything_ || video.cursorShape != cursorShape_ || visible != cursorVisible_;
    cursor_ = cursor;
    cursorShape_ = video.cursorShape;
    cursorVisible_ = visible;
    everything_ = false;
    frame.runs = std::span<const Run>(runs_.data(), static_cast<std::size_t>(runCount_));
    return frame;
}

void FrameDiff::compareRow(const uint8_t* page, int row, TextVideo::Span span) {
    const int offset = TextVideo::offsetOf(0, row, 0);
    const uint8_t* now = page + offset;
    uint8_t* was = shown_.data() + offset;
    for (int column = span.first; column < span.end;) {
        if (sameCell(now + column * 2, was + column * 2)) {
            ++column;
            continue;
        }
        int end = column + 1;
        while (end < span.end && !sameCell(now + end * 2, was + end * 2)) ++end;
        std::memcpy(was + column * 2, now + column * 2, static_cast<std::size_t>(end - column) * 2);
        runs_[static_cast<std::size_t>(runCount_++)] = {
            static_cast<uint8_t>(row), static_cast<uint8_t>(column), static_cast<uint8_t>(end)};
        column = end;
    }
}

}  // namespace pc
