#include "terminal/ScreenRenderer.h"

#include <algorithm>
#include <cstddef>

#include "charset/Codeset.h"
#include "pc/Cp437.h"
#include "pc/Palette.h"

namespace terminal {

namespace {

constexpr int pcColumns = pc::TextVideo::columns;
constexpr int pcRows = pc::TextVideo::rows;

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalOutput output)
    : output_(std::move(output)), pens_(pensFor(output_)), moves_(output_) {}

ScreenRenderer::Layout ScreenRenderer::layoutFor(const pc::TextVideo& video) const {
    if (!tooSmall()) return Layout::whole;
    if (foldable(video)) return Layout::folded;
    if (size_.columns >= smallestView_.columns && size_.rows >= smallestView_.rows)
        return Layout::cropped;
    return Layout::notice;
}

bool ScreenRenderer::foldable(const pc::TextVideo& video) const {
    if (size_.columns < pcColumns || size_.rows != pcRows - 1) return false;
    // Row 23 is blank on every screen but a few: left out, it hides nothing,
    // unless the cursor stands on it.
    const auto& cursor = video.cursor[0];
    if (video.cursorVisible() && cursor.row == foldedRow) return false;
    for (int column = 0; column < pcColumns; ++column) {
        if (!isBlank(cellAt(video, foldedRow, column))) return false;
    }
    return true;
}

bool ScreenRenderer::showsNotice(const pc::TextVideo& video) const {
    return layoutFor(video) == Layout::notice;
}

void ScreenRenderer::resize(TerminalSize size) {
    size_ = size;
    invalidate();
}

void ScreenRenderer::invalidate() {
    screenKnown_ = false;
    noticeShown_ = false;
    pen_.reset();
    penAttribute_ = -1;
    at_.reset();
    wrapPending_ = false;
    cursorShown_.reset();
    cursorLook_.reset();
    cursorColour_.reset();
}

std::string ScreenRenderer::leaveSequence() const {
    std::string out;
    if (alternateCharset_) out += output_.leaveAlternateCharset;
    if (pen_ != Pen{}) out += output_.resetAttributes;
    if (lookChanged_) out += output_.cursorLookReset;
    if (colourChanged_) out += output_.cursorColourReset;
    const bool lookLeft =
        lookChanged_ && output_.showingSetsUnderline && cursorLook_ != Look::underline;
    if (cursorShown_ != true || lookLeft) out += output_.showCursor;
    return out;
}

std::string ScreenRenderer::fullLeaveSequence() const {
    return output_.leaveAlternateCharset + output_.resetAttributes + output_.cursorLookReset +
           (output_.pcPalette ? output_.cursorColourReset : std::string()) + output_.showCursor;
}

std::string ScreenRenderer::frame(const pc::TextVideo& video) {
    std::string out;
    out.reserve(256);  // what most frames take, in one allocation
    frame(video, out);
    return out;
}

void ScreenRenderer::frame(const pc::TextVideo& video, std::string& out) {
    const Layout layout = tooSmall() ? layoutFor(video) : Layout::whole;
    if (layout != layout_) {
        invalidate();
        layout_ = layout;
    }
    if (layout == Layout::notice) {
        if (!noticeShown_) drawNotice(out);
        return;
    }
    // A smaller window shows its part of page 0 as a page of its own.
    const pc::TextVideo& shown =
        layout == Layout::cropped ? cropped_.follow(video, size_.columns, size_.rows) : video;
    // The changes are found once, for every platform; only the terminal knows
    // whether it still shows the last frame to apply them to.
    const bool everything = !screenKnown_;
    if (everything) changes_.redrawAll();
    const pc::FrameDiff::Frame changes = changes_.next(shown);
    if (everything) {
        drawScreen(out, shown, startScreen(out, shown));
    } else {
        if (changes.runs.empty()) {
            // Nothing changed: the terminal shows the frame, cursor and all, already.
            if (!changes.cursorMoved && !changes.cursorShapeChanged) return;
        } else if (!drawsTypedCell(out, shown, changes.runs)) {
            drawCells(out, shown, changes.runs);
        }
        if (!changes.cursorShapeChanged && cursorFollows(out, shown)) return;
    }
    drawCursor(out, shown);
}

// After a typed character the cursor is where the terminal's own advance left
// it, or one cell on from an unchanged one: what drawCursor would send then
// (nothing, or that cell again as passOne writes it), without weighing moves.
// Shown by drawCursor before in this shape, on a cell of this foreground,
// it shows now in the look and colour it had.
// (cursorFollows has seen that the terminal's cursor is known, on its row.)
bool ScreenRenderer::cursorFollowsNear(std::string& out, const pc::TextVideo& video) {
    const pc::TextVideo::Cursor cursor = video.cursor[0];
    if (weighEveryRun_ || cursorShown_ != true || wrapPending_ || cursor.row >= pcRows ||
        cursor.column >= pcColumns)
        return false;
    const uint8_t* const cells = video.memory.data() + pc::TextVideo::offsetOf(0, cursor.row, 0);
    if (shownCursorKey(video.cursorShape, cells[cursor.column * 2 + 1]) != shownCursor_)
        return false;
    const int passed = at_->column;
    if (passed == cursor.column) return true;
    if (passed + 1 != cursor.column || !pen_) return false;
    const uint8_t attribute = cells[passed * 2 + 1];
    const Glyph& glyph = output_.glyphs[cells[passed * 2]];
    if (glyph.length != 1 || glyph.alternate != alternateCharset_ ||
        (attribute != penAttribute_ && pens_[attribute] != *pen_))
        return false;
    // The corner that would scroll is passOne's to weigh.
    if (output_.lastCellScrolls && screenRow(cursor.row) == size_.rows - 1 &&
        cursor.column == size_.columns)
        return false;
    out += glyph.bytes[0];
    if (cursor.column < size_.columns) {
        at_->column = cursor.column;  // as advance() has it, short of the last column
    } else {
        advance(cursor.row, passed);
    }
    return true;
}

// A typed character's cell, one changed where the terminal's cursor is: its
// glyph, when it takes the pen and character set in use, is all drawCells
// would send. (drawsTypedCell has seen that the terminal's cursor is on it.)
bool ScreenRenderer::drawTypedCell(std::string& out, const pc::TextVideo& video, int row,
                                   int column) {
    if (weighEveryRun_ || wrapPending_ || (layout_ == Layout::folded && row == foldedRow))
        return false;
    const uint8_t* const cell = video.memory.data() + pc::TextVideo::offsetOf(0, row, column);
    const Glyph& glyph = output_.glyphs[cell[0]];
    if ((cell[1] | unsigned{glyph.alternate} << 8) != penKey()) return false;
    if (column + 1 < size_.columns) {
        out.append(glyph.bytes.data(), glyph.length);
        at_->column = column + 1;  // as advance() has it, short of the last column
        return true;
    }
    // The last column, where writing may scroll: as drawCells draws it.
    if (column >= singlesLimitFor(row)) return false;
    out.append(glyph.bytes.data(), glyph.length);
    advance(row, column);
    return true;
}

void ScreenRenderer::drawNotice(std::string& out) {
    startFullRedraw(out);
    const std::vector<std::string> lines = noticeLines(size_, smallestView_);
    const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int width = static_cast<int>(pc::glyphCount(lines[i]));
        appendCursorAddress(out, top + static_cast<int>(i),
                            std::max(0, (size_.columns - width) / 2));
        out += charset::encodeText(lines[i], output_.codeset);
    }
    noticeShown_ = true;
    screenKnown_ = false;
    at_.reset();
    wrapPending_ = false;
}

void ScreenRenderer::startFullRedraw(std::string& out, const std::optional<Pen>& clearPen) {
    // Hidden while the screen is rebuilt; drawCursor shows it again. Erasing
    // takes the default colours, as the shell left them, unless a pen is given.
    out += output_.hideCursor;
    cursorShown_ = output_.hideCursor.empty() ? std::optional<bool>() : false;
    out += output_.resetAttributes;
    if (alternateCharset_ || !output_.resetLeavesAlternateCharset)
        out += output_.leaveAlternateCharset;
    alternateCharset_ = false;
    pen_ = Pen{};
    penAttribute_ = -1;
    if (clearPen) setPen(out, *clearPen);
    out += output_.clearScreen;
    if (output_.clearScreen.empty()) {
        at_.reset();
        wrapPending_ = false;
    } else {
        at_ = Position{0, 0};
        wrapPending_ = false;
    }
    screenKnown_ = true;
}

// A blank in `pen` looks like a cell erased in `erasing`: its foreground
// does not show, its background, blink and reverse do.
bool ScreenRenderer::looksErased(Pen pen, Pen erasing) {
    return !pen.blink && !pen.reverse && pen.background == erasing.background;
}

// Where erasing takes the current background: the pen most of page 0's
// blanks share the background of, to clear the screen in; none where the
// screen is better cleared in the default colours or the rest of a larger
// window could not be put back to them.
std::optional<ScreenRenderer::Pen> ScreenRenderer::clearPenFor(const pc::TextVideo& video) const {
    if (!output_.backgroundColourErase || output_.clearScreen.empty()) return std::nullopt;
    if (size_.columns > pcColumns && output_.eraseLineEnd.empty()) return std::nullopt;
    if (size_.rows > pcRows && output_.eraseBelow.empty()) return std::nullopt;
    std::array<int, 256> blanks{};
    const uint8_t* cells = video.memory.data();
    for (int i = 0; i < pcColumns * pcRows; ++i) {
        if (isBlank({cells[i * 2], cells[i * 2 + 1]})) ++blanks[cells[i * 2 + 1]];
    }
    // Blanks by the background they show (-1 the default), then the most
    // common attribute of the winning background, whose foreground the first
    // text may well use too.
    std::array<int, 17> byBackground{};
    for (int attribute = 0; attribute < 256; ++attribute) {
        const Pen& pen = pens_[attribute];
        if (pen.blink || pen.reverse) continue;
        byBackground[pen.background + 1] += blanks[attribute];
    }
    const auto best = std::max_element(byBackground.begin(), byBackground.end());
    if (*best == 0) return std::nullopt;
    const int background = static_cast<int>(best - byBackground.begin()) - 1;
    int chosen = -1;
    for (int attribute = 0; attribute < 256; ++attribute) {
        const Pen& pen = pens_[attribute];
        if (pen.blink || pen.reverse || pen.background != background) continue;
        if (chosen < 0 || blanks[attribute] > blanks[chosen]) chosen = attribute;
    }
    return pens_[chosen];
}

// A full redraw of page 0 begun: the terminal cleared, in the pen most of
// its blanks take where erasing takes the current background.
std::optional<ScreenRenderer::Pen> ScreenRenderer::startScreen(std::string& out,
                                                               const pc::TextVideo& video) {
    const std::optional<Pen> clearPen = clearPenFor(video);
    startFullRedraw(out, clearPen);
    // A larger window keeps the default colours outside the PC screen.
    if (clearPen && (size_.columns > pcColumns || size_.rows > pcRows)) {
        setPen(out, Pen{});
        // (Only the rows the window has: a move past its last would scroll it.)
        for (int row = 0; row < pcRows && size_.columns > pcColumns && screenRow(row) < size_.rows;
             ++row) {
            moveTo(out, video, row, pcColumns);
            out += output_.eraseLineEnd;
        }
        if (size_.rows > pcRows) {
            moveTo(out, video, pcRows, 0);
            out += output_.eraseBelow;
        }
    }
    return clearPen;
}

// The runs of cells the clear left other than they should be, row by row.
// The cropped page's cells past the window's edges are never drawn: nothing
// shows them, and they never change.
void ScreenRenderer::drawScreen(std::string& out, const pc::TextVideo& video,
                                const std::optional<Pen>& clearPen) {
    const int rows = layout_ == Layout::cropped ? std::min(size_.rows, pcRows) : pcRows;
    const int columns = std::min(size_.columns, pcColumns);
    std::array<pc::FrameDiff::Run, pcRows*(pcColumns + 1) / 2> runs;
    std::size_t count = 0;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* cells = video.memory.data() + pc::TextVideo::offsetOf(0, row, 0);
        const auto cleared = [&](int column) {
            const Cell cell{cells[column * 2], cells[column * 2 + 1]};
            return clearPen && isBlank(cell) && looksErased(pens_[cell.attribute], *clearPen);
        };
        for (int column = 0; column < columns;) {
            if (cleared(column)) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < columns && !cleared(end)) ++end;
            runs[count++] = {static_cast<uint8_t>(row), static_cast<uint8_t>(column),
                             static_cast<uint8_t>(end)};
            column = end;
        }
    }
    drawCells(out, video, std::span<const pc::FrameDiff::Run>(runs.data(), count));
}

void ScreenRenderer::drawCursor(std::string& out, const pc::TextVideo& video) {
    const auto& cursor = video.cursor[0];
    // Shown already in this shape, on a cell of this foreground: its look and
    // colour are the terminal's, and only its place may need seeing to.
    if (cursorShown_ == true && !weighEveryRun_ && cursor.row < pcRows &&
        cursor.column < pcColumns &&
        shownCursorKey(video.cursorShape, video.attribute(0, cursor.row, cursor.column)) ==
            shownCursor_) {
        moveTo(out, video, cursor.row, cursor.column);
        return;
    }
    const bool visible = video.cursorVisible() && cursor.row < pcRows && cursor.column < pcColumns;
    if (!visible) {
        if (cursorShown_ != false && !output_.hideCursor.empty()) {
            out += output_.hideCursor;
            cursorShown_ = false;
        }
        return;
    }
    const Look look = lookOf(video.cursorShape);
    moveTo(out, video, cursor.row, cursor.column);
    if (cursorShown_ != true) {
        out += output_.showCursor;
        cursorShown_ = true;
        if (output_.showingSetsUnderline) {
            cursorLook_ = Look::underline;
        } else if (output_.showingResetsLook) {
            cursorLook_.reset();
        }
    }
    if (cursorLook_ != look) {
        const std::string& sequence =
            look == Look::block ? output_.blockCursor : output_.underlineCursor;
        out += sequence;
        lookChanged_ = lookChanged_ || !sequence.empty();
        cursorLook_ = look;
    }
    // The PC draws its cursor in the foreground colour of the cell it is on.
    const uint32_t colour = pc::textPalette[video.attribute(0, cursor.row, cursor.column) & 0x0F];
    if (cursorColour_ != colour) {
        const std::string sequence = output_.cursorColour(colour);
        out += sequence;
        colourChanged_ = colourChanged_ || !sequence.empty();
        cursorColour_ = colour;
    }
    shownCursor_ = shownCursorKey(video.cursorShape, video.attribute(0, cursor.row, cursor.column));
}

}  // namespace terminal
