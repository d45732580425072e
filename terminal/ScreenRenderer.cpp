#include "terminal/ScreenRenderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#include "charset/Codeset.h"
#include "pc/Cp437.h"
#include "terminal/Terminfo.h"

namespace terminal {

namespace {

constexpr int pcColumns = pc::TextVideo::columns;
constexpr int pcRows = pc::TextVideo::rows;

// The PC's colour numbers in ANSI order: PC 1 is blue, ANSI 4; PC 4 is red, ANSI 1.
constexpr std::array<int8_t, 8> ansiColour{0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// CSI value final; the parameter is always written, as the entry's strings write it.
void appendCsi(std::string& out, int value, char final) {
    out += "\x1B[";
    appendNumber(out, value);
    out += final;
}

// The length of CSI value final.
int csiLength(int value) {
    return 3 + (value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 5);
}

// The parameters of an attribute sequence CSI parameters m.
std::string_view parametersOf(std::string_view sequence) {
    return sequence.substr(2, sequence.size() - 3);
}

// Breaks each line of the text into lines of at most `width` characters at
// spaces; a word longer than a line is cut.
std::vector<std::string> wrap(const std::string& text, int width) {
    const auto limit = static_cast<std::size_t>(width);
    std::vector<std::string> lines;
    std::string line;
    std::string word;
    const auto endWord = [&] {
        if (word.empty()) return;
        if (!line.empty() && pc::glyphCount(line) + 1 + pc::glyphCount(word) > limit) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        word.clear();
    };
    for (char c : text + '\n') {
        if (c == ' ' || c == '\n') {
            endWord();
            if (c == '\n' && !line.empty()) {
                lines.push_back(line);
                line.clear();
            }
        } else {
            word += c;
        }
    }
    for (auto& l : lines) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < l.size(); ++i) {
            if ((l[i] & 0xC0) != 0x80 && count++ == limit) {
                l.resize(i);
                break;
            }
        }
    }
    return lines;
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalOutput output)
    : output_(std::move(output)), pens_(pensFor(output_)) {}

std::array<ScreenRenderer::Pen, 256> ScreenRenderer::pensFor(const TerminalOutput& output) {
    std::array<Pen, 256> pens;
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        Pen& pen = pens[attribute];
        pen.blink = (attribute & 0x80) != 0 && !output.blink.empty();
        if (output.colours >= 16) {
            pen.foreground = static_cast<int8_t>(ansiColour[foreground & 7] + (foreground & 8));
        } else if (output.colours >= 8) {
            // The bright half of the palette is the bold of the dark half.
            pen.foreground = ansiColour[foreground & 7];
            pen.bold = foreground >= 8 && !output.bold.empty();
        } else {
            // No colours: a light background shows as reverse video, bright as bold.
            pen.bold = foreground >= 8 && !output.bold.empty();
            pen.reverse = (background == 7 || (background != 0 && (foreground & 7) == 0)) &&
                          !output.reverse.empty();
        }
        if (output.colours >= 8) pen.background = ansiColour[background];
    }
    return pens;
}

std::string ScreenRenderer::tooSmallNotice(TerminalSize size, bool advice) {
    const std::string least = std::to_string(pcColumns) + " \u00D7 " + std::to_string(pcRows);
    std::string notice = "hofedit needs a terminal of at least " + least + ";\nthis one is " +
                         std::to_string(size.columns) + " \u00D7 " + std::to_string(size.rows) +
                         ".";
    if (advice) {
        notice += "\nMake the window at least " + least + ",\nor run: resize -s " +
                  std::to_string(pcRows) + " " + std::to_string(pcColumns);
    }
    return notice;
}

ScreenRenderer::Layout ScreenRenderer::layoutFor(const pc::TextVideo& video) const {
    if (!tooSmall()) return Layout::whole;
    if (size_.columns < pcColumns || size_.rows != pcRows - 1) return Layout::notice;
    // Row 23 is blank on every screen but a few: left out, it hides nothing,
    // unless the cursor stands on it.
    const auto& cursor = video.cursor[0];
    if (video.cursorVisible() && cursor.row == foldedRow) return Layout::notice;
    for (int column = 0; column < pcColumns; ++column) {
        if (!isBlank(cellAt(video, foldedRow, column))) return Layout::notice;
    }
    return Layout::folded;
}

bool ScreenRenderer::showsNotice(const pc::TextVideo& video) const {
    return layoutFor(video) == Layout::notice;
}

bool ScreenRenderer::tooSmall() const {
    return size_.columns < pcColumns || size_.rows < pcRows;
}

void ScreenRenderer::resize(TerminalSize size) {
    size_ = size;
    invalidate();
}

void ScreenRenderer::invalidate() {
    screenKnown_ = false;
    noticeShown_ = false;
    pen_.reset();
    at_.reset();
    wrapPending_ = false;
    cursorShown_.reset();
    cursorLook_.reset();
}

std::string ScreenRenderer::leaveSequence() const {
    std::string out;
    if (alternateCharset_) out += output_.leaveAlternateCharset;
    if (pen_ != Pen{}) out += output_.resetAttributes;
    if (lookChanged_) out += output_.cursorLookReset;
    const bool lookLeft =
        lookChanged_ && output_.showingSetsUnderline && cursorLook_ != Look::underline;
    if (cursorShown_ != true || lookLeft) out += output_.showCursor;
    return out;
}

std::string ScreenRenderer::fullLeaveSequence() const {
    return output_.leaveAlternateCharset + output_.resetAttributes + output_.cursorLookReset +
           output_.showCursor;
}

ScreenRenderer::Cell ScreenRenderer::cellAt(const pc::TextVideo& video, int row, int column) {
    return {video.character(0, row, column), video.attribute(0, row, column)};
}

std::string ScreenRenderer::frame(const pc::TextVideo& video) {
    std::string out;
    const Layout layout = layoutFor(video);
    if (layout != layout_) {
        invalidate();
        layout_ = layout;
    }
    if (layout == Layout::notice) {
        if (!noticeShown_) drawNotice(out);
        return out;
    }
    const bool everything = !screenKnown_;
    if (everything) startFullRedraw(out);
    drawCells(out, video, everything);
    drawCursor(out, video);
    return out;
}

void ScreenRenderer::drawNotice(std::string& out) {
    startFullRedraw(out);
    const int width = std::max(size_.columns, 1);
    auto lines = wrap(tooSmallNotice(size_), width);
    // A window too small for the advice still says what is wrong.
    if (static_cast<int>(lines.size()) > size_.rows)
        lines = wrap(tooSmallNotice(size_, false), width);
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

void ScreenRenderer::startFullRedraw(std::string& out) {
    // Hidden while the screen is rebuilt; drawCursor shows it again. Erasing
    // takes the default colours, as the shell left them.
    out += output_.hideCursor;
    cursorShown_ = output_.hideCursor.empty() ? std::optional<bool>() : false;
    out += output_.resetAttributes;
    if (alternateCharset_ || !output_.resetLeavesAlternateCharset)
        out += output_.leaveAlternateCharset;
    alternateCharset_ = false;
    pen_ = Pen{};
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

void ScreenRenderer::drawCells(std::string& out, const pc::TextVideo& video, bool everything) {
    constexpr std::size_t rowBytes = pcColumns * 2;
    for (int row = 0; row < pcRows; ++row) {
        if (layout_ == Layout::folded && row == foldedRow) continue;
        const uint8_t* now = &video.memory[pc::TextVideo::offsetOf(0, row, 0)];
        const uint8_t* was = &shown_[row * rowBytes];
        if (!everything && std::memcmp(now, was, rowBytes) == 0) continue;
        // A cell is two bytes, so a 64-bit compare passes four equal cells at once.
        const auto differs = [&](int c) {
            return everything || std::memcmp(now + c * 2, was + c * 2, 2) != 0;
        };
        for (int column = 0; column < pcColumns;) {
            while (!everything && column + 4 <= pcColumns &&
                   std::memcmp(now + column * 2, was + column * 2, 8) == 0)
                column += 4;
            while (column < pcColumns && !differs(column)) ++column;
            if (column >= pcColumns) break;
            int end = column + 1;
            while (end < pcColumns && differs(end)) ++end;
            drawRun(out, video, row, column, end);
            column = end;
        }
    }
}

// Draws the changed cells [start, end) of a row: cursor there, then each
// stretch of equal cells in the cheapest of writing, erasing and repeating.
void ScreenRenderer::drawRun(std::string& out, const pc::TextVideo& video, int row, int start,
                             int end) {
    moveTo(out, video, row, start);
    const std::size_t rest = static_cast<std::size_t>(pcColumns - end) * 2;
    const bool lastOfRow =
        std::memcmp(&video.memory[pc::TextVideo::offsetOf(0, row, end)],
                    &shown_[static_cast<std::size_t>(row * pcColumns + end) * 2], rest) == 0;
    for (int column = start; column < end;) {
        const Cell cell = cellAt(video, row, column);
        int count = 1;
        while (column + count < end && cellAt(video, row, column + count) == cell) ++count;
        if (column != start) moveTo(out, video, row, column);
        drawSame(out, row, column, count, cell, lastOfRow && column + count == end);
        column += count;
    }
}

bool ScreenRenderer::isBlank(Cell cell) {
    return cell.character == ' ' || cell.character == 0;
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
        remember(row, column + count - 1, 1, cell);
        if (--count == 0) {
            at_.reset();
            wrapPending_ = false;
            return;
        }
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
    // Only a character that goes out as one byte is repeated: multiplexers
    // that claim to be xterm repeat nothing else.
    const int repeated =
        count > 2 && output_.ansiRepeat && glyph.length == 1 ? 1 + csiLength(count - 1) : written;
    // Erasing leaves the cursor where it was: unless nothing follows on the
    // row, the move past the erased cells is part of its cost. Not at the end
    // of a row: terminals keep erased cells there as nothing, which their
    // printing and copying then leave out, colours and all.
    if (count > 1 && column + count < pcColumns && erases(cell)) {
        const int erase = csi + (lastOfRow ? 0 : csi);
        if (erase < std::min(written, repeated) + switchCost) {
            appendCsi(out, count, 'X');
            remember(row, column, count, cell);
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
    remember(row, column, count, cell);
    advance(row, column + count - 1);
}

// What the terminal now shows in count cells of a row from column.
void ScreenRenderer::remember(int row, int column, int count, Cell cell) {
    for (int c = column; c < column + count; ++c) {
        shown_[(row * pcColumns + c) * 2] = cell.character;
        shown_[(row * pcColumns + c) * 2 + 1] = cell.attribute;
    }
}

void ScreenRenderer::put(std::string& out, int row, int column, Cell cell) {
    drawSame(out, row, column, 1, cell, false);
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

void ScreenRenderer::setAlternateCharset(std::string& out, bool on) {
    if (alternateCharset_ == on) return;
    out += on ? output_.enterAlternateCharset : output_.leaveAlternateCharset;
    alternateCharset_ = on;
}

void ScreenRenderer::appendCursorAddress(std::string& out, int pcRow, int column) const {
    const int row = screenRow(pcRow);
    if (!output_.ansiCursorAddress) {
        out += Terminfo::expand(output_.cursorAddress, row, column);
        return;
    }
    // The ANSI form, its default parameters (1) left out.
    out += "\x1B[";
    if (row > 0 || column > 0) appendNumber(out, row + 1);
    if (column > 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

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

// The shortest move along a row from one column to another, and its bytes.
ScreenRenderer::Horizontal ScreenRenderer::horizontalMove(int from, int to) const {
    Horizontal best{0, Horizontal::none};
    if (from == to) return best;
    best.cost = unreachable;
    const int gap = to > from ? to - from : from - to;
    const auto consider = [&](int cost, Horizontal::Kind kind) {
        if (cost < best.cost) best = {cost, kind};
    };
    if (to > from) {
        if (gap == 1 && !output_.cursorRight.empty())
            consider(static_cast<int>(output_.cursorRight.size()), Horizontal::right);
        if (output_.ansiRightBy) consider(csiLength(gap), Horizontal::rightBy);
    } else {
        if (!output_.cursorLeft.empty())
            consider(gap * static_cast<int>(output_.cursorLeft.size()), Horizontal::left);
        if (output_.ansiLeftBy) consider(csiLength(gap), Horizontal::leftBy);
    }
    if (output_.ansiColumnAddress) consider(csiLength(to + 1), Horizontal::column);
    if (!output_.carriageReturn.empty() && to < from) {
        const int rest = to == 0 ? 0 : output_.ansiRightBy ? csiLength(to) : unreachable;
        consider(static_cast<int>(output_.carriageReturn.size()) + rest,
                 Horizontal::returnThenRight);
    }
    return best;
}

void ScreenRenderer::appendHorizontal(std::string& out, Horizontal move, int from, int to) const {
    const int gap = to > from ? to - from : from - to;
    switch (move.kind) {
        case Horizontal::right:
            out += output_.cursorRight;
            break;
        case Horizontal::rightBy:
            appendCsi(out, gap, 'C');
            break;
        case Horizontal::left:
            for (int i = 0; i < gap; ++i) out += output_.cursorLeft;
            break;
        case Horizontal::leftBy:
            appendCsi(out, gap, 'D');
            break;
        case Horizontal::column:
            appendCsi(out, to + 1, 'G');
            break;
        case Horizontal::returnThenRight:
            out += output_.carriageReturn;
            if (to > 0) appendCsi(out, to, 'C');
            break;
        case Horizontal::none:
            break;
    }
}

// The shortest way from where the cursor is (known) to row, column, by
// relative moves or an address: the bytes of each way are counted, and only
// the shortest is built.
void ScreenRenderer::appendMove(std::string& out, int pcRow, int column) const {
    // Past the last column the terminal waits to wrap: only a carriage return
    // (or an address) moves from there for sure.
    if (wrapPending_ && output_.carriageReturn.empty()) {
        appendCursorAddress(out, pcRow, column);
        return;
    }
    // Counted in the terminal's rows.
    const int row = screenRow(pcRow);
    int addressCost = unreachable;
    if (output_.ansiCursorAddress) {
        addressCost = row == 0 && column == 0
                          ? 3
                          : csiLength(row + 1) + (column > 0 ? csiLength(column + 1) - 2 : 0);
    }
    const Position from = wrapPending_ ? Position{at_->row, 0} : *at_;
    const int start = wrapPending_ ? static_cast<int>(output_.carriageReturn.size()) : 0;
    const Horizontal horizontal = horizontalMove(from.column, column);
    const int down = row - screenRow(from.row);
    // Down or up one line at a time, or by a count.
    const std::string& step = down > 0 ? output_.cursorDown : output_.cursorUp;
    const bool byCount = down > 0 ? output_.ansiDownBy : output_.ansiUpBy;
    const int lines = down > 0 ? down : -down;
    const int stepsCost = step.empty() ? unreachable : lines * static_cast<int>(step.size());
    const int countCost = byCount ? csiLength(lines) : unreachable;
    const int verticalCost = down == 0 ? 0 : std::min(stepsCost, countCost);
    const int relative = start + verticalCost + horizontal.cost;
    const int rowAddress = down != 0 && output_.ansiRowAddress
                               ? start + csiLength(row + 1) + horizontal.cost
                               : unreachable;
    if (addressCost <= std::min(relative, rowAddress) ||
        std::min(relative, rowAddress) >= unreachable) {
        appendCursorAddress(out, pcRow, column);
        return;
    }
    if (wrapPending_) out += output_.carriageReturn;
    if (rowAddress < relative) {
        appendCsi(out, row + 1, 'd');
    } else if (down != 0 && stepsCost <= countCost) {
        for (int i = 0; i < lines; ++i) out += step;
    } else if (down != 0) {
        appendCsi(out, lines, down > 0 ? 'B' : 'A');
    }
    appendHorizontal(out, horizontal, from.column, column);
}

void ScreenRenderer::moveTo(std::string& out, const pc::TextVideo& video, int row, int column) {
    if (at_ && at_->row == row && at_->column == column && !wrapPending_) return;
    if (!at_) {
        appendCursorAddress(out, row, column);
        at_ = Position{row, column};
        wrapPending_ = false;
        return;
    }
    // Rewriting a few unchanged cells as they are may be shorter than a move.
    if (at_->row == row && at_->column < column && !wrapPending_ && column - at_->column <= 8) {
        const int rewrite = rewriteCost(video, row, at_->column, column);
        const std::size_t mark = out.size();
        appendMove(out, row, column);
        if (rewrite >= 0 && rewrite <= static_cast<int>(out.size() - mark)) {
            out.resize(mark);
            for (int c = at_->column; c < column; ++c) put(out, row, c, cellAt(video, row, c));
            return;
        }
    } else {
        appendMove(out, row, column);
    }
    at_ = Position{row, column};
    wrapPending_ = false;
}

void ScreenRenderer::setPen(std::string& out, Pen pen) {
    if (pen_ == pen) return;
    if (output_.combinedAttributes) {
        // One CSI ... m with the differences; 0 first where the state is unknown.
        std::string parameters;
        const auto add = [&](std::string_view value) {
            if (!parameters.empty()) parameters += ';';
            parameters += value;
        };
        Pen from;
        if (pen_) {
            from = *pen_;
        } else {
            add("0");
        }
        if (pen.bold != from.bold) add(pen.bold ? parametersOf(output_.bold) : "22");
        if (pen.blink != from.blink) add(pen.blink ? parametersOf(output_.blink) : "25");
        if (pen.reverse != from.reverse) add(pen.reverse ? parametersOf(output_.reverse) : "27");
        if (pen.foreground != from.foreground) {
            add(pen.foreground < 0 ? "39" : parametersOf(output_.foreground[pen.foreground]));
        }
        if (pen.background != from.background) {
            add(pen.background < 0 ? "49" : parametersOf(output_.background[pen.background]));
        }
        out += "\x1B[";
        out += parameters;
        out += 'm';
    } else {
        // The entry's own strings: an attribute is turned off by resetting them all.
        Pen from;
        const bool reset = !pen_ || (pen_->bold && !pen.bold) || (pen_->blink && !pen.blink) ||
                           (pen_->reverse && !pen.reverse) ||
                           (pen_->foreground >= 0 && pen.foreground < 0) ||
                           (pen_->background >= 0 && pen.background < 0);
        if (reset) {
            out += output_.resetAttributes;
            if (output_.resetLeavesAlternateCharset) alternateCharset_ = false;
        } else {
            from = *pen_;
        }
        if (pen.bold && !from.bold) out += output_.bold;
        if (pen.blink && !from.blink) out += output_.blink;
        if (pen.reverse && !from.reverse) out += output_.reverse;
        if (pen.foreground != from.foreground && pen.foreground >= 0)
            out += output_.foreground[pen.foreground];
        if (pen.background != from.background && pen.background >= 0)
            out += output_.background[pen.background];
    }
    pen_ = pen;
}

void ScreenRenderer::drawCursor(std::string& out, const pc::TextVideo& video) {
    const auto& cursor = video.cursor[0];
    const bool visible = video.cursorVisible() && cursor.row < pcRows && cursor.column < pcColumns;
    if (!visible) {
        if (cursorShown_ != false && !output_.hideCursor.empty()) {
            out += output_.hideCursor;
            cursorShown_ = false;
        }
        return;
    }
    const int start = (video.cursorShape >> 8) & 0x1F;
    const int end = video.cursorShape & 0x1F;
    // One or two scan lines is the underline cursor; anything taller reads as a block.
    const Look look = end - start + 1 <= 2 ? Look::underline : Look::block;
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
}

}  // namespace terminal
