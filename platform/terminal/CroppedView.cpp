/*
 * Copies the part of page 0 that fits a small window into a page of its own and marks the edges
 * past which the screen goes on. Each call first moves the origin kept from the last one, just far
 * enough to hold the cursor, then redraws the cells that differ and places the cursor relative to
 * the origin. The returned page is reused, so the next call changes it.
 */
#include "terminal/CroppedView.h"

#include <algorithm>

namespace terminal {

namespace {

constexpr int pcColumns = pc::TextVideo::columns;
constexpr int pcRows = pc::TextVideo::rows;

// Where a window of `length` cells along one axis of `total` starts, moved
// as little as it takes from `start` to hold `cursor` off its marked edges.
// An edge is marked where the screen goes on past it.
int follow(int start, int cursor, int length, int total) {
    const int last = std::max(0, total - length);
    // The window may have grown since the last call, leaving the old start too far along.
    start = std::clamp(start, 0, last);
    // Too short for a cell between two marked edges: the cursor's on the first.
    if (length < 3) return std::clamp(cursor, 0, last);
    // With total 80, length 40 and start 10, cells 10 and 49 are marked. A cursor at 10 moves
    // start to 9, one at 49 moves it to 11. From length 3 up, the first move never triggers the
    // second.
    if (cursor < start + (start > 0 ? 1 : 0)) start = std::max(0, cursor - 1);
    if (cursor > start + length - 1 - (start < last ? 1 : 0))
        start = std::min(last, cursor + 2 - length);
    return start;
}

bool isBlank(uint8_t character) {
    return character == ' ' || character == 0;
}

// Cells off the screen count as blank, so an edge cell in the screen's first or last column can
// still become an arrow.
bool blankAt(const pc::TextVideo& video, int row, int column) {
    if (row < 0 || row >= pcRows || column < 0 || column >= pcColumns) return true;
    return isBlank(video.character(0, row, column));
}

}  // namespace

const pc::TextVideo& CroppedView::follow(const pc::TextVideo& video, int columns, int rows) {
    columns = std::clamp(columns, 1, pcColumns);
    rows = std::clamp(rows, 1, pcRows);
    const auto& cursor = video.cursor[0];
    const bool cursorShown =
        video.cursorVisible() && cursor.row < pcRows && cursor.column < pcColumns;
    if (cursorShown) {
        // Qualified because the member follow hides the free function.
        origin_ = {terminal::follow(origin_.row, cursor.row, rows, pcRows),
                   terminal::follow(origin_.column, cursor.column, columns, pcColumns)};
    } else {
        origin_ = {};
    }
    if (!view_) view_ = std::make_unique<pc::TextVideo>();
    pc::TextVideo& view = *view_;
    const bool top = origin_.row > 0;
    const bool bottom = origin_.row + rows < pcRows;
    const bool left = origin_.column > 0;
    const bool right = origin_.column + columns < pcColumns;
    for (int row = 0; row < rows; ++row) {
        const int pcRow = origin_.row + row;
        const bool rowEdge = (row == 0 && top) || (row == rows - 1 && bottom);
        for (int column = 0; column < columns; ++column) {
            const int pcColumn = origin_.column + column;
            uint8_t character = video.character(0, pcRow, pcColumn);
            uint8_t attribute = video.attribute(0, pcRow, pcColumn);
            const bool columnEdge = (column == 0 && left) || (column == columns - 1 && right);
            if (rowEdge || columnEdge) {
                // Attribute 0x1E becomes 0x61: the intensity bit is lost in the swap.
                attribute = markedAttribute(attribute);
                // A corner belongs to both edges and points at neither.
                if (rowEdge != columnEdge && isBlank(character)) {
                    // Neighbours are read from `video`, not `view`, so an arrow already drawn does
                    // not keep the next blank from becoming one.
                    if (rowEdge && blankAt(video, pcRow, pcColumn - 1) &&
                        blankAt(video, pcRow, pcColumn + 1))
                        character = row == 0 ? upArrow : downArrow;
                    if (columnEdge && blankAt(video, pcRow - 1, pcColumn) &&
                        blankAt(video, pcRow + 1, pcColumn))
                        character = column == 0 ? leftArrow : rightArrow;
                }
            }
            if (view.character(0, row, column) != character ||
                view.attribute(0, row, column) != attribute)
                view.setCell(0, row, column, character, attribute);
        }
    }
    if (cursorShown) {
        // The origin was placed to hold the cursor, so neither difference is negative.
        view.cursor[0] = {static_cast<uint8_t>(cursor.row - origin_.row),
                          static_cast<uint8_t>(cursor.column - origin_.column)};
        view.cursorShape = video.cursorShape;
    } else {
        view.cursor[0] = {};
        view.cursorShape = pc::TextVideo::hiddenCursor;
    }
    return view;
}

}  // namespace terminal
