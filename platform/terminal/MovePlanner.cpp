#include "terminal/MovePlanner.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace terminal {

namespace {

template <class Out>
void appendHorizontal(Out& out, const TerminalOutput& output, Horizontal move, int from, int to) {
    const int gap = to > from ? to - from : from - to;
    switch (move.kind) {
        case Horizontal::right:
            out += output.cursorRight;
            break;
        case Horizontal::rightBy:
            appendCsi(out, gap, 'C');
            break;
        case Horizontal::left:
            appendTimes(out, output.cursorLeft, gap);
            break;
        case Horizontal::leftBy:
            appendCsi(out, gap, 'D');
            break;
        case Horizontal::column:
            appendCsi(out, to + 1, 'G');
            break;
        case Horizontal::returnThenRight:
            out += output.carriageReturn;
            if (to > 0) appendCsi(out, to, 'C');
            break;
        case Horizontal::none:
            break;
    }
}

template <class Out>
void appendVertical(Out& out, const TerminalOutput& output, int down, bool bySteps) {
    if (down != 0 && bySteps) {
        appendTimes(out, down > 0 ? output.cursorDown : output.cursorUp, std::abs(down));
    } else if (down != 0) {
        appendCsi(out, std::abs(down), down > 0 ? 'B' : 'A');
    }
}

// Up or down by `down` lines, one at a time or by a count.
struct VerticalWay {
    int cost;
    bool bySteps;
};
VerticalWay verticalWay(const TerminalOutput& output, int down) {
    const std::string& step = down > 0 ? output.cursorDown : output.cursorUp;
    const bool byCount = down > 0 ? output.ansiDownBy : output.ansiUpBy;
    const int lines = down > 0 ? down : -down;
    const int stepsCost =
        step.empty() ? MovePlanner::unreachable : lines * static_cast<int>(step.size());
    const int countCost = byCount ? csiLength(lines) : MovePlanner::unreachable;
    return {down == 0 ? 0 : std::min(stepsCost, countCost), stepsCost <= countCost};
}

}  // namespace

// Each part of a move worked out once for the entry, so that planning one
// is a few look-ups: along a row by the gap or by the column it ends in, and
// up or down by the lines.
MovePlanner::MovePlanner(const TerminalOutput& output) {
    const auto better = [](Horizontal& best, int cost, Horizontal::Kind kind) {
        if (cost < best.cost) best = {cost, kind};
    };
    for (int n = 0; n < columns; ++n) {
        Horizontal forward{unreachable, Horizontal::none};
        Horizontal backward{unreachable, Horizontal::none};
        if (n == 1 && !output.cursorRight.empty())
            better(forward, static_cast<int>(output.cursorRight.size()), Horizontal::right);
        if (output.ansiRightBy) better(forward, csiLength(n), Horizontal::rightBy);
        if (!output.cursorLeft.empty())
            better(backward, n * static_cast<int>(output.cursorLeft.size()), Horizontal::left);
        if (output.ansiLeftBy) better(backward, csiLength(n), Horizontal::leftBy);
        forward_[n] = forward;
        backward_[n] = backward;
        toColumn_[n] = {output.ansiColumnAddress ? csiLength(n + 1) : unreachable,
                        Horizontal::column};
        const int rest = n == 0 ? 0 : output.ansiRightBy ? csiLength(n) : unreachable;
        returnTo_[n] = {output.carriageReturn.empty()
                            ? unreachable
                            : static_cast<int>(output.carriageReturn.size()) + rest,
                        Horizontal::returnThenRight};
    }
    for (int down = -lines; down <= lines; ++down) {
        const VerticalWay way = verticalWay(output, down);
        vertical_[down + lines] = {way.cost, way.bySteps};
    }
    keepBytes(output);
}

// The bytes of each entry above, where they are few enough to keep: the
// usual move is then two copies.
void MovePlanner::keepBytes(const TerminalOutput& output) {
    // Built on the stack, as moves are: this runs before the first frame.
    PendingBytes built;
    const auto keep = [&built](Bytes& bytes, int cost, const auto& build) {
        if (cost > Bytes::capacity) return;
        build(built);
        // All of the room copied, as one fixed-size copy: the buffer holds more.
        const std::string_view kept = built.gathered();
        std::memcpy(bytes.data.data(), kept.data(), bytes.data.size());
        bytes.length = static_cast<uint8_t>(kept.size());
        built.clear();
    };
    for (int n = 0; n < columns; ++n) {
        const auto horizontal = [&](Bytes& bytes, Horizontal move, int from, int to) {
            keep(bytes, move.cost,
                 [&](PendingBytes& out) { appendHorizontal(out, output, move, from, to); });
        };
        horizontal(forwardBytes_[n], forward_[n], 0, n);
        horizontal(backwardBytes_[n], backward_[n], n, 0);
        horizontal(toColumnBytes_[n], toColumn_[n], 0, n);
        horizontal(returnToBytes_[n], returnTo_[n], columns, n);
    }
    for (int down = -lines; down <= lines; ++down) {
        const Vertical vertical = vertical_[down + lines];
        keep(verticalBytes_[down + lines], vertical.cost,
             [&](PendingBytes& out) { appendVertical(out, output, down, vertical.bySteps); });
    }
}

// The shortest move along a row from one column to another.
Horizontal MovePlanner::horizontal(const TerminalOutput& output, int from, int to) const {
    Horizontal best{0, Horizontal::none};
    if (from == to) return best;
    if (static_cast<unsigned>(from) < columns && static_cast<unsigned>(to) < columns) {
        // In the order the ways are weighed below: the first of equal costs wins.
        best = to > from ? forward_[to - from] : backward_[from - to];
        if (toColumn_[to].cost < best.cost) best = toColumn_[to];
        if (to < from && returnTo_[to].cost < best.cost) best = returnTo_[to];
        return best;
    }
    best.cost = unreachable;
    const int gap = to > from ? to - from : from - to;
    const auto consider = [&](int cost, Horizontal::Kind kind) {
        if (cost < best.cost) best = {cost, kind};
    };
    if (to > from) {
        if (gap == 1 && !output.cursorRight.empty())
            consider(static_cast<int>(output.cursorRight.size()), Horizontal::right);
        if (output.ansiRightBy) consider(csiLength(gap), Horizontal::rightBy);
    } else {
        if (!output.cursorLeft.empty())
            consider(gap * static_cast<int>(output.cursorLeft.size()), Horizontal::left);
        if (output.ansiLeftBy) consider(csiLength(gap), Horizontal::leftBy);
    }
    if (output.ansiColumnAddress) consider(csiLength(to + 1), Horizontal::column);
    if (!output.carriageReturn.empty() && to < from) {
        const int rest = to == 0 ? 0 : output.ansiRightBy ? csiLength(to) : unreachable;
        consider(static_cast<int>(output.carriageReturn.size()) + rest,
                 Horizontal::returnThenRight);
    }
    return best;
}

Move MovePlanner::plan(const TerminalOutput& output, From from, int row, int column) const {
    Move move;
    // Past the last column the terminal waits to wrap: only a carriage return
    // (or an address) moves from there for sure.
    if (from.wrapPending && output.carriageReturn.empty()) return move;
    move.fromColumn = from.wrapPending ? 0 : from.column;
    const int start = from.wrapPending ? static_cast<int>(output.carriageReturn.size()) : 0;
    move.horizontal = horizontal(output, move.fromColumn, column);
    move.down = row - from.row;
    int verticalCost;
    if (move.down >= -lines && move.down <= lines) {
        const Vertical vertical = vertical_[move.down + lines];
        verticalCost = vertical.cost;
        move.bySteps = vertical.bySteps;
    } else {
        const VerticalWay way = verticalWay(output, move.down);
        verticalCost = way.cost;
        move.bySteps = way.bySteps;
    }
    const int relative = start + verticalCost + move.horizontal.cost;
    // No address is shorter than three bytes (CSI H): a shorter relative move,
    // as most are, is the move.
    if (relative < 3) {
        move.kind = Move::relative;
        move.cost = relative;
        return move;
    }
    const int address = output.ansiCursorAddress ? addressCost(row, column) : unreachable;
    const int rowAddress = move.down != 0 && output.ansiRowAddress
                               ? start + csiLength(row + 1) + move.horizontal.cost
                               : unreachable;
    const int best = std::min(relative, rowAddress);
    if (address <= best || best >= unreachable) {
        move.cost = address;
        return move;
    }
    move.kind = rowAddress < relative ? Move::rowAddress : Move::relative;
    move.cost = best;
    return move;
}

template <class Out>
void MovePlanner::append(Out& out, const TerminalOutput& output, const Move& move, bool wrapPending,
                         int row, int column) {
    if (wrapPending) out += output.carriageReturn;
    if (move.kind == Move::rowAddress) {
        appendCsi(out, row + 1, 'd');
    } else {
        appendVertical(out, output, move.down, move.bySteps);
    }
    appendHorizontal(out, output, move.horizontal, move.fromColumn, column);
}

template void MovePlanner::append(std::string&, const TerminalOutput&, const Move&, bool, int, int);
template void MovePlanner::append(PendingBytes&, const TerminalOutput&, const Move&, bool, int,
                                  int);

}  // namespace terminal
