#include <string>
#include <type_traits>

#include "terminal/FrameBytes.h"
#include "terminal/ScreenRenderer.h"
#include "terminal/Terminfo.h"

// The cursor's moves: the planner's way or, where shorter, the cells
// between written again as they are.
namespace terminal {

// The bytes of rewriting the cells [from, to) of a row as they are, in the
// current pen and character set; -1 where that would need another.
int ScreenRenderer::rewriteCost(const pc::TextVideo& video, int row, int from, int to) const {
    if (!pen_) return -1;
    int cost = 0;
    for (int c = from; c < to; ++c) {
        const Cell cell = cellAt(video, row, c);
        const Glyph& glyph = output_.glyphs[cell.character];
        if (pens_[cell.attribute] != *pen_ || glyph.alternate != alternateCharset_) return -1;
        cost += glyph.length;
    }
    return cost;
}

Move ScreenRenderer::planMove(int pcRow, int column) const {
    // Counted in the terminal's rows.
    return moves_.plan(output_, {screenRow(at_->row), at_->column, wrapPending_}, screenRow(pcRow),
                       column);
}

template <class Out>
void ScreenRenderer::appendMove(Out& out, const Move& move, int pcRow, int column) const {
    if constexpr (std::is_same_v<Out, std::string>) {
        if (move.kind == Move::address) {
            appendCursorAddress(out, pcRow, column);
            return;
        }
    }
    MovePlanner::append(out, output_, move, wrapPending_, screenRow(pcRow), column);
}

char* ScreenRenderer::quickMove(char* out, int row, int column) {
    if (!at_ || wrapPending_ || layout_ != Layout::whole || !output_.ansiCursorAddress ||
        weighEveryRun_)
        return nullptr;
    // A few cells ahead on the row might be rewritten instead: moveTo weighs that.
    if (at_->row == row && at_->column < column && column - at_->column <= 8) return nullptr;
    char* const end =
        moves_.quickRemembered(output_.ansiRowAddress, at_->row, at_->column, row, column, out);
    if (end != nullptr) at_ = Position{row, column};
    return end;
}

void ScreenRenderer::moveToElsewhere(std::string& out, const pc::TextVideo& video, int row,
                                     int column, PendingBytes* pending) {
    if (passOne(out, video, row, column, pending)) return;
    if (pending != nullptr) {
        if (char* const end = quickMove(pending->end(), row, column)) {
            pending->resumeAt(end);
            return;
        }
    } else {
        char bytes[64];
        if (const char* const end = quickMove(bytes, row, column)) {
            out.append(bytes, static_cast<std::size_t>(end - bytes));
            return;
        }
    }
    weighMove(out, video, row, column, pending);
}

// The cell just passed, as it is, in the pen and character set in use and
// one byte long: shorter than any move, and nothing else to weigh.
bool ScreenRenderer::passOne(std::string& out, const pc::TextVideo& video, int row, int column,
                             PendingBytes* pending) {
    if (!at_ || wrapPending_ || at_->row != row || at_->column + 1 != column || !pen_) return false;
    const Cell cell = cellAt(video, row, at_->column);
    const Glyph& glyph = output_.glyphs[cell.character];
    if (glyph.length != 1 || pens_[cell.attribute] != *pen_ || glyph.alternate != alternateCharset_)
        return false;
    if (pending != nullptr) pending->appendTo(out);
    // As drawSame writes it, with nothing to set first, but on the corner
    // that would scroll.
    const int passed = at_->column;
    if (output_.lastCellScrolls && screenRow(row) == size_.rows - 1 &&
        passed + 1 == size_.columns) {
        drawSame(out, row, passed, 1, cell, false);
        return true;
    }
    out += glyph.bytes[0];
    advance(row, passed);
    return true;
}

void ScreenRenderer::weighMove(std::string& out, const pc::TextVideo& video, int row, int column,
                               PendingBytes* pending) {
    // What is gathered goes out before anything is written but a short move.
    const auto flush = [&] {
        if (pending != nullptr) pending->appendTo(out);
    };
    if (!at_) {
        flush();
        appendCursorAddress(out, row, column);
        at_ = Position{row, column};
        wrapPending_ = false;
        return;
    }
    // Rewriting a few unchanged cells as they are may be shorter than a move.
    const bool ahead =
        at_->row == row && at_->column < column && !wrapPending_ && column - at_->column <= 8;
    const int rewrite = ahead ? rewriteCost(video, row, at_->column, column) : -1;
    const auto rewriteAhead = [&] {
        flush();
        for (int c = at_->column; c < column; ++c)
            drawSame(out, row, c, 1, cellAt(video, row, c), false);
    };
    // No move takes less than a byte: a rewrite of one byte (the cursor
    // after a character typed over itself) needs no move weighed against it.
    if (rewrite >= 0 && rewrite <= 1) {
        rewriteAhead();
        return;
    }
    const Move move = planMove(row, column);
    if (rewrite >= 0) {
        int moveCost = move.cost;
        if (moveCost >= MovePlanner::unreachable)
            moveCost = static_cast<int>(
                Terminfo::expand(output_.cursorAddress, screenRow(row), column).size());
        if (rewrite <= moveCost) {
            rewriteAhead();
            return;
        }
    }
    if (move.kind != Move::address && move.cost <= PendingBytes::moveCapacity) {
        // Short, as moves are: built on the stack, appended at once (with
        // what follows, where the caller gathers that).
        if (pending != nullptr) {
            appendMove(*pending, move, row, column);
        } else {
            PendingBytes bytes;
            appendMove(bytes, move, row, column);
            bytes.appendTo(out);
        }
    } else {
        flush();
        appendMove(out, move, row, column);
    }
    at_ = Position{row, column};
    wrapPending_ = false;
}

void ScreenRenderer::appendCursorAddress(std::string& out, int pcRow, int column) const {
    const int row = screenRow(pcRow);
    if (!output_.ansiCursorAddress) {
        out += Terminfo::expand(output_.cursorAddress, row, column);
        return;
    }
    char sequence[32];
    out.append(sequence, putAddress(sequence, row, column));
}

}  // namespace terminal
