#include "pc/FrameDiff.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc {

namespace {

// A cell (character, attribute) as one word, for comparing cells.
uint16_t cellWord(const uint8_t* cell) {
    uint16_t word;
    std::memcpy(&word, cell, 2);
    return word;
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

FrameDiff::Frame FrameDiff::nextWritten(const TextVideo& video) {
    const uint8_t* page = video.memory.data();
    Run* const runs = runs_.data();
    Run* end = runs;
    // Only the cells written since the last frame can differ from it.
    const TextVideo::Written written = video.takeWritten(0, reading_);
    if (everything_) {
        std::memcpy(shown_.data(), page, cells_ * 2);
        for (int row = 0; row < TextVideo::rows; ++row)
            *end++ = {static_cast<uint8_t>(row), 0, TextVideo::columns};
    } else {
        for (TextVideo::Rows rows = written.rows; rows != 0; rows &= rows - 1) {
            const int row = std::countr_zero(rows);
            end = compareRow(page, row, written.columns[static_cast<std::size_t>(row)], end);
        }
    }
    return nextCursor(video, std::span<const Run>(runs, static_cast<std::size_t>(end - runs)));
}

FrameDiff::Frame FrameDiff::nextOneRow(const TextVideo& video) {
    TextVideo::Span span;
    const int row = video.takeOneRowWritten(0, reading_, span);
    if (row < 0) return nextWritten(video);  // the reading is another video's, or old
    Run* const runs = runs_.data();
    Run* const end = compareRow(video.memory.data(), row, span, runs);
    return nextCursor(video, std::span<const Run>(runs, static_cast<std::size_t>(end - runs)));
}

// Four cells at a time, the last four read past `end` (both hold bytes
// there) and any difference there left out.
int FrameDiff::firstDifference(const uint8_t* now, const uint8_t* was, int column, int end) {
    for (; column < end; column += 4) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, now + column * 2, 8);
        std::memcpy(&b, was + column * 2, 8);
        if (a != b) {
            const uint64_t differing = a ^ b;
            // The lowest differing byte is the first in memory (little-endian) or the highest.
            const int byte = std::endian::native == std::endian::little
                                 ? std::countr_zero(differing) / 8
                                 : std::countl_zero(differing) / 8;
            return std::min(column + byte / 2, end);
        }
    }
    return end;
}

// Each changed cell is copied as it is found: most runs are a cell or a few.
FrameDiff::Run* FrameDiff::compareRow(const uint8_t* page, int row, TextVideo::Span span,
                                      Run* runs) {
    const int offset = TextVideo::offsetOf(0, row, 0);
    const uint8_t* now = page + offset;
    uint8_t* was = shown_.data() + offset;
    for (int column = firstDifference(now, was, span.first, span.end); column < span.end;) {
        int end = column;
        do {
            std::memcpy(was + end * 2, now + end * 2, 2);
            ++end;
        } while (end < span.end && cellWord(now + end * 2) != cellWord(was + end * 2));
        *runs++ = {static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                   static_cast<uint8_t>(end)};
        column = firstDifference(now, was, end, span.end);
    }
    return runs;
}

}  // namespace pc
