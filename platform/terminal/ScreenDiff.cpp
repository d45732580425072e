#include <algorithm>
#include <cstring>

#include "terminal/FrameBytes.h"
#include "terminal/ScreenRenderer.h"

// The runs of changed cells, as the frame's diff found them (or, on a full
// redraw, every cell the clear does not show), each drawn in the cheapest way.
namespace terminal {

namespace {

constexpr int pcColumns = pc::TextVideo::columns;

// A cell of video memory or of the terminal's copy (character, attribute) as
// one word, for comparing cells.
uint16_t cellWord(const uint8_t* cell) {
    uint16_t word;
    std::memcpy(&word, cell, 2);
    return word;
}

// Whether the cell at `column` starts equal cells whose bytes drawSame
// weighs (repeating, erasing, the corner): three or more, two blanks, or two
// reaching `singlesEnd`. Any other two go out as two glyphs, as single cells
// do, unless `pairsAsSingles` is false.
bool startsStretch(const uint8_t* cells, int column, int end, int singlesEnd, bool pairsAsSingles) {
    if (column + 1 >= end) return false;
    const uint16_t word = cellWord(cells + column * 2);
    if (cellWord(cells + (column + 1) * 2) != word) return false;
    if (!pairsAsSingles) return true;
    if (column + 2 < end && cellWord(cells + (column + 2) * 2) == word) return true;
    return column + 1 >= singlesEnd || cells[column * 2] == ' ' || cells[column * 2] == 0;
}

// The glyphs of single cells whose pen and character set are `pen` (as
// penKey gives them), from `column` on, after `bytes`: up to `singlesEnd`,
// the start of a stretch of equal cells before `end`, or a cell in another
// pen (`penDiffers`). The column after them. Everything in locals, so that
// the stores have nothing to read again.
// In line wherever it is used: a call would put the locals back in memory.
[[gnu::always_inline]] inline int copySingles(const uint8_t* cells, const Glyph* glyphs, int column,
                                              int end, int singlesEnd, bool pairsAsSingles,
                                              unsigned pen, char*& bytes, bool& penDiffers) {
    char* at = bytes;
    for (;;) {
        const uint8_t attribute = cells[column * 2 + 1];
        const Glyph& glyph = glyphs[cells[column * 2]];
        if ((attribute | unsigned{glyph.alternate} << 8) != pen) {
            penDiffers = true;
            break;
        }
        at = putGlyph(at, glyph);
        ++column;
        if (column >= singlesEnd) break;
        if (startsStretch(cells, column, end, singlesEnd, pairsAsSingles)) break;
    }
    bytes = at;
    return column;
}

}  // namespace

char* ScreenRenderer::quickStart(const uint8_t* now, int row, int column, int atRow, int atColumn,
                                 unsigned pen, char* bytes) const {
    if (atRow == row && atColumn == column) return bytes;
    if (layout_ != Layout::whole || !output_.ansiCursorAddress) return nullptr;
    const Glyph* const glyphs = output_.glyphs.data();
    if (atRow == row && atColumn + 1 == column && glyphs[now[atColumn * 2]].length == 1 &&
        (now[atColumn * 2 + 1] | unsigned{glyphs[now[atColumn * 2]].alternate} << 8) == pen) {
        // One cell between, one byte in the pen in use: no move is shorter
        // than writing it again.
        return putGlyph(bytes, glyphs[now[atColumn * 2]]);
    }
    char* moved = moves_.quick(output_.ansiRowAddress, atRow, atColumn, row, column, bytes);
    // Rewriting a few unchanged cells as they are may be shorter.
    if (moved != nullptr && atRow == row && atColumn < column && column - atColumn <= 8)
        moved = rewriteIfShorter(now, glyphs, pen, atColumn, column, bytes, moved);
    return moved;
}

int ScreenRenderer::quickSingles(std::string& out, PendingBytes& pending, const uint8_t* now,
                                 int column, int end, int singlesEnd, unsigned& pen, char*& bytes) {
    const Glyph* const glyphs = output_.glyphs.data();
    for (;;) {
        bool penDiffers = false;
        column = copySingles(now, glyphs, column, end, singlesEnd, true, pen, bytes, penDiffers);
        if (!penDiffers) return column;
        bytes =
            switchPen(out, pending, bytes, now[column * 2 + 1], glyphs[now[column * 2]].alternate);
        pen = penKey();
    }
}

// The usual run, single cells after a short move, goes out in drawChanges
// with the cursor, the pen and the end of the gathered bytes in locals, which
// the bytes' stores cannot make stale; anything else goes through drawRun,
// with them handed back first and taken up again after.
struct ScreenRenderer::Quick {
    bool known = false;  // the cursor's place, with no wrap pending
    int atRow = 0;
    int atColumn = 0;
    unsigned pen = 0;
    char* bytes = nullptr;
};

void ScreenRenderer::takeUp(Quick& quick, PendingBytes& pending) const {
    quick.known = at_ && !wrapPending_;
    if (quick.known) {
        quick.atRow = at_->row;
        quick.atColumn = at_->column;
    }
    quick.pen = penKey();
    quick.bytes = pending.end();
}

void ScreenRenderer::handBack(const Quick& quick, PendingBytes& pending) {
    pending.resumeAt(quick.bytes);
    if (quick.known) at_ = Position{quick.atRow, quick.atColumn};
}

void ScreenRenderer::drawCells(std::string& out, const pc::TextVideo& video,
                               std::span<const pc::FrameDiff::Run> runs) {
    PendingBytes pending;
    Quick quick;
    takeUp(quick, pending);
    const pc::FrameDiff::Run* const last = runs.data() + runs.size();
    for (const pc::FrameDiff::Run* run = runs.data(); run != last; ++run) {
        // A terminal one row short shows no row 23.
        if (layout_ == Layout::folded && run->row == foldedRow) continue;
        const bool lastOfRow = run + 1 == last || run[1].row != run->row;
        drawChanges(out, pending, video, run->row, run->first, run->end, lastOfRow, quick);
    }
    handBack(quick, pending);
    pending.appendTo(out);
}

void ScreenRenderer::drawChanges(std::string& out, PendingBytes& pending,
                                 const pc::TextVideo& video, int row, int column, int end,
                                 bool lastOfRow, Quick& quick) {
    const uint8_t* now = video.memory.data() + pc::TextVideo::offsetOf(0, row, 0);
    if (!pending.hasRoomForRunAt(quick.bytes)) {
        pending.resumeAt(quick.bytes);
        pending.appendTo(out);
        quick.bytes = pending.end();
    }
    const int singlesEnd = std::min(end, singlesLimitFor(row));
    char* const moved =
        quick.known && !weighEveryRun_ && column < singlesEnd &&
                !startsStretch(now, column, end, singlesEnd, true)
            ? quickStart(now, row, column, quick.atRow, quick.atColumn, quick.pen, quick.bytes)
            : nullptr;
    if (moved != nullptr) {
        quick.bytes = moved;
        column = quickSingles(out, pending, now, column, end, singlesEnd, quick.pen, quick.bytes);
        quick.atRow = row;
        quick.atColumn = column;
        if (column >= size_.columns) {
            // Past the last column: advance knows what the terminal does there.
            pending.resumeAt(quick.bytes);
            advance(row, column - 1);
            takeUp(quick, pending);
        }
    }
    if (column < end) {
        handBack(quick, pending);
        drawRun(out, pending, video, row, column, end, lastOfRow);
        takeUp(quick, pending);
    }
}

// Draws the changed cells [start, end) of a row: cursor there, then each
// stretch of equal cells in the cheapest of writing, erasing and repeating.
// `lastOfRow`: nothing after them on the row differs.
void ScreenRenderer::drawRun(std::string& out, PendingBytes& text, const pc::TextVideo& video,
                             int row, int start, int end, bool lastOfRow) {
    if (!text.hasRoomForRun()) text.appendTo(out);
    moveTo(out, video, row, start, &text);
    const uint8_t* cells = video.memory.data() + pc::TextVideo::offsetOf(0, row, 0);
    const int singlesEnd = std::min(end, singlesLimitFor(row));
    for (int column = start; column < end;) {
        const uint16_t word = cellWord(cells + column * 2);
        int count = 1;
        while (column + count < end && cellWord(cells + (column + count) * 2) == word) ++count;
        if (column < singlesEnd &&
            !startsStretch(cells, column, end, singlesEnd, !weighEveryRun_) && isAt(row, column)) {
            column = drawSingles(out, text, cells, row, column, end, singlesEnd);
            continue;
        }
        text.appendTo(out);
        if (column != start && !isAt(row, column)) moveTo(out, video, row, column);
        drawSame(out, row, column, count, Cell{cells[column * 2], cells[column * 2 + 1]},
                 lastOfRow && column + count == end);
        column += count;
    }
}

// The column single cells of a row go out one after another before: not
// onto the terminal's last cell, which writing would scroll.
int ScreenRenderer::singlesLimitFor(int row) const {
    const bool cornerRow = output_.lastCellScrolls && screenRow(row) == size_.rows - 1;
    return cornerRow ? size_.columns - 1 : size_.columns;
}

// Single cells are most of what changes: their glyphs gather in `text`,
// while pen and character set stay, and go out with those of the runs
// before. From `column`, where the cursor is, up to `singlesEnd` or the
// start of a stretch of equal cells before `end`; the column after them.
int ScreenRenderer::drawSingles(std::string& out, PendingBytes& text, const uint8_t* cells, int row,
                                int column, int end, int singlesEnd) {
    char* bytes = text.end();
    for (;;) {
        bool penDiffers = false;
        column = copySingles(cells, output_.glyphs.data(), column, end, singlesEnd, !weighEveryRun_,
                             penKey(), bytes, penDiffers);
        if (!penDiffers) break;
        bytes = switchPen(out, text, bytes, cells[column * 2 + 1],
                          output_.glyphs[cells[column * 2]].alternate);
    }
    text.resumeAt(bytes);
    advance(row, column - 1);
    return column;
}

bool ScreenRenderer::erases(Cell cell) const {
    if (!output_.ansiEraseCharacters || !isBlank(cell)) return false;
    // Erased cells take the current colours with bce, the default ones
    // without; never blink (which some terminals show as a bright background).
    const Pen& pen = pens_[cell.attribute];
    return !pen.blink && (output_.backgroundColourErase || pen == Pen{});
}

void ScreenRenderer::drawSame(std::string& out, int row, int column, int count, Cell cell,
                              bool lastOfRow) {
    // Where the terminal would scroll, the corner stays blank.
    if (output_.lastCellScrolls && screenRow(row) == size_.rows - 1 &&
        column + count == size_.columns) {
        if (--count == 0) {
            at_.reset();
            wrapPending_ = false;
            return;
        }
    }
    if (count == 1) {
        drawOne(out, row, column, cell);
        return;
    }
    setPen(out, pens_[cell.attribute]);
    const Glyph& glyph = output_.glyphs[cell.character];
    const int written = count * glyph.length;
    const int csi = csiLength(count);
    const int switchCost = glyph.alternate != alternateCharset_
                               ? static_cast<int>((glyph.alternate ? output_.enterAlternateCharset
                                                                   : output_.leaveAlternateCharset)
                                                      .size())
                               : 0;
    // Only a character that goes out as one byte is repeated, unless the
    // terminal is known to repeat any: multiplexers that claim to be xterm
    // repeat nothing else.
    const bool repeatable = glyph.length == 1 || output_.repeatsAnyCharacter;
    const int repeated =
        count > 2 && output_.ansiRepeat && repeatable ? 1 + csiLength(count - 1) : written;
    // Erasing leaves the cursor where it was: unless nothing follows on the
    // row, the move past the erased cells is part of its cost. Not at the end
    // of a row: terminals keep erased cells there as nothing, which their
    // printing and copying then leave out, colours and all.
    if (count > 1 && column + count < pcColumns && erases(cell)) {
        const int erase = csi + (lastOfRow ? 0 : csi);
        if (erase < std::min(written, repeated) + switchCost) {
            appendCsi(out, count, 'X');
            at_ = Position{row, column};
            wrapPending_ = false;
            return;
        }
    }
    setAlternateCharset(out, glyph.alternate);
    out += glyph.text();
    if (repeated < written) {
        appendCsi(out, count - 1, 'b');
    } else {
        for (int n = 1; n < count; ++n) out += glyph.text();
    }
    advance(row, column + count - 1);
}

// One cell where the cursor is, as the terminal's column allows: nothing to
// weigh for a single cell but its pen and character set.
void ScreenRenderer::drawOne(std::string& out, int row, int column, Cell cell) {
    setPen(out, pens_[cell.attribute]);
    const Glyph& glyph = output_.glyphs[cell.character];
    setAlternateCharset(out, glyph.alternate);
    out += glyph.text();
    advance(row, column);
}

// The cursor after writing the cell at column: the next one, except at the
// terminal's last column, where it stays with a wrap pending (or, where the
// terminal wraps at once, is not relied on).
void ScreenRenderer::advance(int row, int column) {
    wrapPending_ = false;
    if (column + 1 < size_.columns) {
        at_ = Position{row, column + 1};
    } else if (!output_.lastCellScrolls) {
        at_ = Position{row, column};
        wrapPending_ = true;
    } else {
        at_.reset();
        wrapPending_ = false;
    }
}

// A move along a row to `column`, `from` cells before it, written at
// `bytes` and ending at `moved`: the cells between rewritten as they are in
// its place where that is no longer, as moveTo weighs it. Where the bytes
// end; null where a cell between is in another pen than `pen`, for moveTo.
char* ScreenRenderer::rewriteIfShorter(const uint8_t* cells, const Glyph* glyphs, unsigned pen,
                                       int from, int column, char* bytes, char* moved) {
    int rewrite = 0;
    for (int c = from; c < column; ++c) {
        const Glyph& glyph = glyphs[cells[c * 2]];
        if ((cells[c * 2 + 1] | unsigned{glyph.alternate} << 8) != pen) return nullptr;
        rewrite += glyph.length;
    }
    if (rewrite > moved - bytes) return moved;
    for (int c = from; c < column; ++c) bytes = putGlyph(bytes, glyphs[cells[c * 2]]);
    return bytes;
}

}  // namespace terminal
