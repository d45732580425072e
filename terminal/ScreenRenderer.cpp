#include "terminal/ScreenRenderer.h"

#include <algorithm>
#include <vector>

#include "pc/Cp437.h"

namespace terminal {

namespace {

constexpr int pcColumns = pc::TextVideo::columns;
constexpr int pcRows = pc::TextVideo::rows;

// The PC's colour numbers in ANSI order: PC 1 is blue, ANSI 4; PC 4 is red, ANSI 1.
constexpr std::array<int, 8> ansiColour{0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR cursor styles.
constexpr int blinkingBlock = 1;
constexpr int blinkingUnderline = 3;

int foregroundSgr(uint8_t attribute) {
    const int colour = attribute & 0x0F;
    return (colour >= 8 ? 90 : 30) + ansiColour[colour & 7];
}
int backgroundSgr(uint8_t attribute) {
    return 40 + ansiColour[(attribute >> 4) & 7];
}
bool blinks(uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

void appendCup(std::string& out, int row, int column) {
    out += "\x1B[";
    if (row > 0 || column > 0) appendNumber(out, row + 1);
    if (column > 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

std::size_t glyphCount(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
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
        if (!line.empty() && glyphCount(line) + 1 + glyphCount(word) > limit) {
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

std::string ScreenRenderer::tooSmallNotice(TerminalSize size) {
    return "hofedit needs a terminal of at least " + std::to_string(pcColumns) + " \u00D7 " +
           std::to_string(pcRows) + ";\nthis one is " + std::to_string(size.columns) + " \u00D7 " +
           std::to_string(size.rows) + ".";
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
    cursorShown_.reset();
    cursorStyle_.reset();
}

ScreenRenderer::Cell ScreenRenderer::cellAt(const pc::TextVideo& video, int row, int column) {
    return {video.character(0, row, column), video.attribute(0, row, column)};
}

std::string ScreenRenderer::frame(const pc::TextVideo& video) {
    std::string out;
    if (tooSmall()) {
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
    out += "\x1B[?25l\x1B[0m\x1B[H\x1B[2J";
    const auto lines = wrap(tooSmallNotice(size_), std::max(size_.columns, 1));
    const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int width = static_cast<int>(glyphCount(lines[i]));
        appendCup(out, top + static_cast<int>(i), std::max(0, (size_.columns - width) / 2));
        out += lines[i];
    }
    noticeShown_ = true;
    screenKnown_ = false;
    pen_.reset();
    at_.reset();
    cursorShown_ = false;
}

void ScreenRenderer::startFullRedraw(std::string& out) {
    // Hidden while the screen is rebuilt; drawCursor shows it again.
    out += "\x1B[?25l\x1B[0m\x1B[H\x1B[2J";
    cursorShown_ = false;
    pen_.reset();
    at_ = Position{0, 0};
    screenKnown_ = true;
}

void ScreenRenderer::drawCells(std::string& out, const pc::TextVideo& video, bool everything) {
    for (int row = 0; row < pcRows; ++row) {
        for (int column = 0; column < pcColumns; ++column) {
            const Cell cell = cellAt(video, row, column);
            if (!everything && cell == shown_[row * pcColumns + column]) continue;
            moveTo(out, video, row, column);
            put(out, row, column, cell);
        }
    }
}

void ScreenRenderer::put(std::string& out, int row, int column, Cell cell) {
    setAttribute(out, cell.attribute);
    pc::appendUtf8(out, pc::cp437ToUnicode(cell.character));
    shown_[row * pcColumns + column] = cell;
    // With autowrap off the cursor stays on the last column; do not rely on it.
    if (column + 1 < size_.columns) {
        at_ = Position{row, column + 1};
    } else {
        at_.reset();
    }
}

void ScreenRenderer::moveTo(std::string& out, const pc::TextVideo& video, int row, int column) {
    if (at_ && at_->row == row && at_->column == column) return;
    if (at_ && at_->row == row && at_->column < column) {
        const int gap = column - at_->column;
        // Rewriting a few unchanged cells in the current colours is shorter than a move.
        bool rewrite = gap <= 3 && pen_.has_value();
        for (int c = at_->column; rewrite && c < column; ++c) {
            const Cell cell = cellAt(video, row, c);
            rewrite = cell.attribute == *pen_ && pc::cp437ToUnicode(cell.character) < 0x80;
        }
        if (rewrite) {
            for (int c = at_->column; c < column; ++c) put(out, row, c, cellAt(video, row, c));
            return;
        }
        out += "\x1B[";
        if (gap > 1) appendNumber(out, gap);
        out += 'C';
        at_->column = column;
        return;
    }
    appendCup(out, row, column);
    at_ = Position{row, column};
}

void ScreenRenderer::setAttribute(std::string& out, uint8_t attribute) {
    if (pen_ == attribute) return;
    std::string parameters;
    const auto add = [&](int value) {
        if (!parameters.empty()) parameters += ';';
        appendNumber(parameters, value);
    };
    if (!pen_) {
        add(0);  // also clears bold, underline and the like left by others
        add(foregroundSgr(attribute));
        add(backgroundSgr(attribute));
        if (blinks(attribute)) add(5);
    } else {
        if (blinks(attribute) != blinks(*pen_)) add(blinks(attribute) ? 5 : 25);
        if (foregroundSgr(attribute) != foregroundSgr(*pen_)) add(foregroundSgr(attribute));
        if (backgroundSgr(attribute) != backgroundSgr(*pen_)) add(backgroundSgr(attribute));
    }
    out += "\x1B[" + parameters + "m";
    pen_ = attribute;
}

void ScreenRenderer::drawCursor(std::string& out, const pc::TextVideo& video) {
    const auto& cursor = video.cursor[0];
    const bool visible = video.cursorVisible() && cursor.row < pcRows && cursor.column < pcColumns;
    if (!visible) {
        if (cursorShown_ != false) out += "\x1B[?25l";
        cursorShown_ = false;
        return;
    }
    const int start = (video.cursorShape >> 8) & 0x1F;
    const int end = video.cursorShape & 0x1F;
    // One or two scan lines is the underline cursor; anything taller reads as a block.
    const int style = end - start + 1 <= 2 ? blinkingUnderline : blinkingBlock;
    if (cursorStyle_ != style) {
        out += "\x1B[";
        appendNumber(out, style);
        out += " q";
        cursorStyle_ = style;
    }
    moveTo(out, video, cursor.row, cursor.column);
    if (cursorShown_ != true) out += "\x1B[?25h";
    cursorShown_ = true;
}

}  // namespace terminal
