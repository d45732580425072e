#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/TextVideo.h"
#include "terminal/FrameBytes.h"
#include "terminal/TerminalOutput.h"

namespace terminal {

// A move along a row: its bytes and what it is.
struct Horizontal {
    int cost;
    enum Kind { none, right, rightBy, left, leftBy, column, returnThenRight } kind;
};

// A move from where the cursor is: an address, a row address, or relative
// moves (vertical by steps or a count, then the horizontal move).
struct Move {
    static constexpr int unreachable = 1 << 20;
    enum Kind { address, rowAddress, relative } kind = address;
    int cost = unreachable;
    int down = 0;
    bool bySteps = false;
    int fromColumn = 0;
    Horizontal horizontal{0, Horizontal::none};
};

// The cursor's moves on a terminal, in its rows: what each way of moving
// costs in bytes, the shortest weighed and built. The costs of every part of
// a move are worked out once for the entry; the usual move's bytes are kept
// too, so that quick() writes it with two copies. quick() is a cache of
// plan() and append(): where it answers, it writes what they would.
class MovePlanner {
  public:
    static constexpr int unreachable = Move::unreachable;
    explicit MovePlanner(const TerminalOutput& output);

    // Where the cursor is known to be: a wrap pending means past the last column.
    struct From {
        int row;
        int column;
        bool wrapPending;
    };
    // The shortest way from `from` to row, column, by relative moves or an
    // address: the bytes of each way are counted, none built. An address of
    // unreachable cost is the entry's own, its length unknown.
    Move plan(const TerminalOutput& output, From from, int row, int column) const;
    // The bytes of a move that is not an address.
    template <class Out>
    static void append(Out& out, const TerminalOutput& output, const Move& move, bool wrapPending,
                       int row, int column);
    // The bytes of CSI row;column H.
    static int addressCost(int row, int column) {
        return row == 0 && column == 0
                   ? 3
                   : csiLength(row + 1) + (column > 0 ? csiLength(column + 1) - 2 : 0);
    }
    // The move plan() and append() would write from a known place with no
    // wrap pending, for an entry that addresses the cursor in the ANSI form,
    // written at `out`; where it ends, or null, nothing written, where the
    // tables do not hold it.
    [[gnu::always_inline]] char* quick(bool rowAddressing, int atRow, int atColumn, int row,
                                       int column, char* out) const;
    // quick(), with the moves it answered last kept by where they were from
    // and to: the cursor's move back after a frame's runs is most often one
    // made before (the same field entered again). Writes up to 16 bytes past
    // the move's end.
    char* quickRemembered(bool rowAddressing, int atRow, int atColumn, int row, int column,
                          char* out) const;

  private:
    static constexpr int columns = pc::TextVideo::columns + 1;  // gaps and columns 0-80
    static constexpr int lines = pc::TextVideo::rows + 1;       // up or down by 0-26
    struct Vertical {
        int cost;
        bool bySteps;
    };
    // The bytes of an entry, where they are few enough to keep.
    struct Bytes {
        static constexpr uint8_t capacity = 15;
        static constexpr uint8_t notKept = 0xFF;
        uint8_t length = notKept;
        std::array<char, capacity> data{};
    };
    // A move quick() answered, by its ends; key 0 is none.
    struct Remembered {
        uint32_t key = 0;
        uint8_t length = 0;
        std::array<char, 16> data{};
    };
    static constexpr std::size_t rememberedCount = 64;
    Horizontal horizontal(const TerminalOutput& output, int from, int to) const;
    void keepBytes(const TerminalOutput& output);

    std::array<Horizontal, columns> forward_;   // right by a gap
    std::array<Horizontal, columns> backward_;  // left by a gap
    std::array<Horizontal, columns> toColumn_;  // to a column by its address
    std::array<Horizontal, columns> returnTo_;  // to a column from the row's start
    std::array<Vertical, 2 * lines + 1> vertical_;
    std::array<Bytes, columns> forwardBytes_;
    std::array<Bytes, columns> backwardBytes_;
    std::array<Bytes, columns> toColumnBytes_;
    std::array<Bytes, columns> returnToBytes_;
    std::array<Bytes, 2 * lines + 1> verticalBytes_;
    mutable std::array<Remembered, rememberedCount> remembered_{};
};

inline char* MovePlanner::quick(bool rowAddressing, int atRow, int atColumn, int row, int column,
                                char* out) const {
    const int from = atColumn;
    const int down = row - atRow;
    if (static_cast<unsigned>(from) >= columns || static_cast<unsigned>(column) >= columns ||
        down < -lines || down > lines)
        return nullptr;
    // Along the row as horizontal() chooses, the first of equal costs winning.
    static constexpr Horizontal stay{0, Horizontal::none};
    static constexpr Bytes nothing{0, {}};
    const Horizontal* along = &stay;
    const Bytes* bytes = &nothing;
    if (column > from) {
        along = &forward_[column - from];
        bytes = &forwardBytes_[column - from];
    } else if (column < from) {
        along = &backward_[from - column];
        bytes = &backwardBytes_[from - column];
    }
    if (column != from && toColumn_[column].cost < along->cost) {
        along = &toColumn_[column];
        bytes = &toColumnBytes_[column];
    }
    if (column < from && returnTo_[column].cost < along->cost) {
        along = &returnTo_[column];
        bytes = &returnToBytes_[column];
    }
    const Vertical& vertical = vertical_[down + lines];
    const Bytes& verticalBytes = verticalBytes_[down + lines];
    const int relative = vertical.cost + along->cost;
    if (relative >= 3) {
        // An address or a row address may be shorter, as plan() weighs them.
        const int address = addressCost(row, column);
        const int rowAddress =
            down != 0 && rowAddressing ? csiLength(row + 1) + along->cost : unreachable;
        if (address <= std::min(relative, rowAddress)) return putAddress(out, row, column);
        if (bytes->length == Bytes::notKept) return nullptr;
        if (rowAddress < relative) {
            out = putCsi(out, row + 1, 'd');
            return putKept(out, bytes->data, bytes->length);
        }
        if (verticalBytes.length == Bytes::notKept) return nullptr;
    }
    out = putKept(out, verticalBytes.data, verticalBytes.length);
    return putKept(out, bytes->data, bytes->length);
}

inline char* MovePlanner::quickRemembered(bool rowAddressing, int atRow, int atColumn, int row,
                                          int column, char* out) const {
    if (((atRow | atColumn | row | column) & ~127) != 0)
        return quick(rowAddressing, atRow, atColumn, row, column, out);
    const uint32_t key = 1u << 29 | static_cast<uint32_t>(rowAddressing) << 28 |
                         static_cast<uint32_t>(atRow) << 21 |
                         static_cast<uint32_t>(atColumn) << 14 | static_cast<uint32_t>(row) << 7 |
                         static_cast<uint32_t>(column);
    Remembered& entry = remembered_[(key * 2654435761u) >> 26];
    static_assert(rememberedCount == 64);
    if (entry.key == key) {
        std::memcpy(out, entry.data.data(), entry.data.size());
        return out + entry.length;
    }
    char* const end = quick(rowAddressing, atRow, atColumn, row, column, out);
    if (end != nullptr && end - out <= static_cast<std::ptrdiff_t>(entry.data.size())) {
        entry.key = key;
        entry.length = static_cast<uint8_t>(end - out);
        std::memcpy(entry.data.data(), out, static_cast<std::size_t>(end - out));
    }
    return end;
}

}  // namespace terminal
