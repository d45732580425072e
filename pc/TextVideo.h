#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pc {

// The colour adapter's text memory and the BIOS video state that goes with it.
// Rows and columns here are 0-based, as the BIOS counts them.
//
// Every write to text memory goes through TextVideo, which notes the rows it
// wrote, so that a reader bringing a copy of a page up to date (the frame
// diff, FrameDiff) looks at those rows only.
struct TextVideo {
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr int pageBytes = 4096;
    static constexpr int pages = 8;  // the 32 KiB window at B800h in 80 x 25 text mode
    static constexpr uint16_t hiddenCursor = 0x1600;

    struct Cursor {
        uint8_t row = 0;
        uint8_t column = 0;
    };

    // Text memory as everyone may read it: the bytes, character then
    // attribute, page by page. Only TextVideo writes it.
    class Memory {
      public:
        static constexpr std::size_t bytes = std::size_t{pageBytes} * pages;
        using value_type = uint8_t;
        using const_iterator = const uint8_t*;
        using iterator = const_iterator;

        uint8_t operator[](std::size_t offset) const { return bytes_[offset]; }
        const uint8_t* data() const { return bytes_.data(); }
        static constexpr std::size_t size() { return bytes; }
        const_iterator begin() const { return bytes_.data(); }
        const_iterator end() const { return bytes_.data() + bytes; }
        friend bool operator==(const Memory&, const Memory&) = default;

      private:
        friend struct TextVideo;
        std::array<uint8_t, bytes> bytes_{};
    };

    // What one reader last saw of one video: which object, and when.
    struct Reading {
        uint64_t video = 0;
        uint32_t epoch = 0;
    };
    // A set of rows of a page, bit n for row n.
    using Rows = uint32_t;
    static constexpr Rows allRows = (Rows{1} << rows) - 1;
    // The columns [first, end) of a row.
    struct Span {
        uint8_t first = 0;
        uint8_t end = columns;
    };
    // What was written to a page: its rows, and in each of them the span of
    // columns the writes covered.
    struct Written {
        Rows rows = allRows;
        std::array<Span, TextVideo::rows> columns{};
    };

    TextVideo();
    // A copy is another video: readers of the original know nothing of it.
    TextVideo(const TextVideo& other);
    TextVideo& operator=(const TextVideo& other);

    Memory memory;
    std::array<Cursor, pages> cursor{};
    uint16_t cursorShape = 0x0607;  // start scan line << 8 | end scan line

    // The BIOS equipment word that adapter detection reads: 80 x 25 colour
    // start-up mode.
    uint16_t equipmentWord = 0x0020;

    static constexpr int offsetOf(int page, int row, int column) {
        return page * pageBytes + row * columns * 2 + column * 2;
    }
    uint8_t character(int page, int row, int column) const {
        return memory[offsetOf(page, row, column)];
    }
    uint8_t attribute(int page, int row, int column) const {
        return memory[offsetOf(page, row, column) + 1];
    }
    void setCell(int page, int row, int column, uint8_t ch, uint8_t attr) {
        const int offset = offsetOf(page, row, column);
        memory.bytes_[offset] = ch;
        memory.bytes_[offset + 1] = attr;
        noteWritten(page, row, column, column + 1);
    }
    void setCharacter(int page, int row, int column, uint8_t ch) {
        memory.bytes_[offsetOf(page, row, column)] = ch;
        noteWritten(page, row, column, column + 1);
    }
    // The characters of `text` in `attr` from `column` on, all within the row.
    void setCells(int page, int row, int column, std::string_view text, uint8_t attr) {
        if (text.empty()) return;
        uint8_t* cells = &memory.bytes_[offsetOf(page, row, column)];
        // Cell by cell as one 16-bit store each, indexed, so that the loop
        // goes several cells at a time.
        const std::size_t count = text.size();
        const char* characters = text.data();
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned character = static_cast<uint8_t>(characters[i]);
            const auto cell = static_cast<uint16_t>(std::endian::native == std::endian::little
                                                        ? character | unsigned{attr} << 8
                                                        : character << 8 | attr);
            std::memcpy(cells + 2 * i, &cell, 2);
        }
        noteWritten(page, row, column, column + static_cast<int>(text.size()));
    }
    // Whether the cells from `column` on hold the characters of `text` in
    // `attr` already, all within the row.
    bool holds(int page, int row, int column, std::string_view text, uint8_t attr) const {
        const uint8_t* cells = &memory.bytes_[offsetOf(page, row, column)];
        const std::size_t count = text.size();
        const char* characters = text.data();
        for (std::size_t i = 0; i < count; ++i) {
            if (cells[2 * i] != static_cast<uint8_t>(characters[i]) || cells[2 * i + 1] != attr)
                return false;
        }
        return true;
    }
    // `count` cells of `ch` in `attr` from `column` on, all within the row.
    void fillCells(int page, int row, int column, int count, uint8_t ch, uint8_t attr);
    // A cell by its byte offset into text memory, as a program addresses it;
    // the offset and the byte after it must lie inside text memory.
    void setCellAt(std::size_t offset, uint8_t ch, uint8_t attr);
    bool cursorVisible() const;

    // How many writes row `row` of `page` has had (0-based), for a writer that
    // wants to know whether a row still holds what it last put there: an
    // equal count means nothing has written the row since. Copying or
    // assigning a video counts as a write to every row.
    uint32_t rowWrites(int page, int row) const {
        return rowWrites_[static_cast<std::size_t>(page * rows + row)];
    }

    // What was written to `page` since `reading` was last taken from this
    // video, and `reading` brought up to now; all of the page when it was
    // taken from another video, or another reader has taken one from this
    // video since.
    Written takeWritten(int page, Reading& reading) const;
    // Whether takeWritten(page, reading) would find anything: a reader that
    // finds nothing may leave the reading as it is, and need not take it.
    bool writtenSince(int page, const Reading& reading) const {
        return reading.video != identity_ || reading.epoch != epoch_ ||
               rowsWritten_[static_cast<std::size_t>(page)] != 0;
    }

    // Whether the writes to `page` since the last reading of anyone's were to one row.
    bool oneRowWritten(int page) const {
        const Rows written = rowsWritten_[static_cast<std::size_t>(page)];
        return written != 0 && (written & (written - 1)) == 0;
    }
    // takeWritten for the usual frame, in which one row of `page` was
    // written: that row, its columns in `span`, and `reading` brought up to
    // now; -1, with nothing taken, where a take would find anything else.
    int takeOneRowWritten(int page, Reading& reading, Span& span) const {
        const Rows written = rowsWritten_[static_cast<std::size_t>(page)];
        // (Rows first: a key that writes several is told at once.)
        if ((written & (written - 1)) != 0 || written == 0 || reading.video != identity_ ||
            reading.epoch != epoch_)
            return -1;
        const int row = std::countr_zero(written);
        const RowMark& mark = marks_[static_cast<std::size_t>(page * rows + row)];
        span = {mark.first, mark.end};
        ++epoch_;
        rowsWritten_.fill(0);
        reading = {identity_, epoch_};
        return row;
    }

  private:
    // The epoch of a row's last write and the columns written in that epoch.
    struct RowMark {
        uint32_t epoch = 0;
        uint8_t first = 0;
        uint8_t end = 0;
    };

    void noteWritten(int page, int row, int first, int end) {
        const auto index = static_cast<std::size_t>(page * rows + row);
        ++rowWrites_[index];
        RowMark& mark = marks_[index];
        if (mark.epoch != epoch_) {
            mark = {epoch_, static_cast<uint8_t>(first), static_cast<uint8_t>(end)};
            rowsWritten_[static_cast<std::size_t>(page)] |= Rows{1} << row;
            return;
        }
        if (first < mark.first) mark.first = static_cast<uint8_t>(first);
        if (end > mark.end) mark.end = static_cast<uint8_t>(end);
    }
    void noteWrittenAt(std::size_t offset);

    uint64_t identity_;
    // Rows written carry the epoch current at the time; taking a reading
    // starts a new epoch. Readers' bookkeeping, not part of the screen.
    mutable uint32_t epoch_ = 1;
    std::array<RowMark, pages * rows> marks_{};
    // The rows of each page whose mark is of the current epoch.
    mutable std::array<Rows, pages> rowsWritten_{};
    // Every write a row has had, readings or not.
    std::array<uint32_t, pages * rows> rowWrites_{};
};

}  // namespace pc
