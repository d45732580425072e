#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "pc/TextVideo.h"

namespace pc {

// What a platform must draw to bring its picture of page 0 up to the video:
// the runs of cells that differ from the last frame, row by row, and whether
// the cursor moved or changed its shape. Found once here, from the rows and
// columns TextVideo says were written, for every platform that draws page 0
// from a copy of its own (the Windows console, the page).
class FrameDiff {
  public:
    // The columns [first, end) of a row, each of them changed.
    struct Run {
        uint8_t row = 0;
        uint8_t first = 0;
        uint8_t end = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };
    static_assert(sizeof(Run) == 3, "the page reads the runs as three bytes each");

    // Rows [top, bottom) and columns [left, right) of page 0: the smallest
    // rectangle that holds what was added to it, for a platform that writes
    // a frame as one rectangle.
    struct Rectangle {
        int top = TextVideo::rows;
        int left = TextVideo::columns;
        int bottom = 0;
        int right = 0;
        bool empty() const { return bottom <= top; }
        int cells() const { return empty() ? 0 : (bottom - top) * (right - left); }
        // The columns [first, end) of a row.
        void add(int row, int first, int end);
    };

    struct Frame {
        // Left to right, top to bottom; apart from each other by an unchanged cell at least.
        std::span<const Run> runs;
        bool cursorMoved = false;
        bool cursorShapeChanged = false;  // its scan lines, or whether it shows
        // How many cells the runs hold.
        int cells() const;
        // The rectangle that holds the runs.
        Rectangle bounds() const;
    };

    // The changes since the last frame (the first frame, and the first after
    // redrawAll, has all of page 0 and the cursor); they are then the last
    // frame. The frame's runs live until the next call.
    Frame next(const TextVideo& video) {
        // Most keys write nothing that could change a cell: the cursor alone.
        if (!everything_) {
            if (!video.writtenSince(0, reading_)) return nextCursor(video, {});
            // A typed key writes one row: that row alone, without a look at the others.
            if (video.oneRowWritten(0)) return nextOneRow(video);
        }
        return nextWritten(video);
    }
    // The next frame has all of page 0 and the cursor, as after a first one:
    // for a picture that lost what it showed.
    void redrawAll() { everything_ = true; }
    // Page 0 as of the last frame, character then attribute.
    const uint8_t* shown() const { return shown_.data(); }

  private:
    Frame nextWritten(const TextVideo& video);
    // nextWritten where one row was written.
    Frame nextOneRow(const TextVideo& video);
    // The frame of `runs`, with the cursor's changes, which are then the last frame's.
    Frame nextCursor(const TextVideo& video, std::span<const Run> runs) {
        Frame frame;
        const TextVideo::Cursor cursor = video.cursor[0];
        frame.cursorMoved =
            everything_ || cursor.row != cursor_.row || cursor.column != cursor_.column;
        // (Whether it shows is a matter of its scan lines too.)
        frame.cursorShapeChanged = everything_ || video.cursorShape != cursorShape_;
        cursor_ = cursor;
        cursorShape_ = video.cursorShape;
        everything_ = false;
        frame.runs = runs;
        return frame;
    }

    static constexpr int cells_ = TextVideo::rows * TextVideo::columns;
    // Cells alternately changed and not: half a row's cells each row, at most.
    static constexpr int mostRuns = TextVideo::rows * (TextVideo::columns + 1) / 2;

    // The runs of a row's span that differ from shown_, after `runs`, with
    // shown_ brought up to the page; where they end.
    [[gnu::always_inline]] inline Run* compareRow(const uint8_t* page, int row,
                                                  TextVideo::Span span, Run* runs);
    // The first column from `column` on, before `end`, where a row of the
    // page and of shown_ differ; `end` where none does.
    [[gnu::always_inline]] static inline int firstDifference(const uint8_t* now, const uint8_t* was,
                                                             int column, int end);

    // Eight bytes over, so that the last row too is read four cells at a
    // time (video memory goes on past page 0).
    std::array<uint8_t, cells_ * 2 + 8> shown_{};
    TextVideo::Reading reading_;
    bool everything_ = true;
    TextVideo::Cursor cursor_{};
    uint16_t cursorShape_ = 0;
    std::array<Run, mostRuns> runs_{};
};

}  // namespace pc
