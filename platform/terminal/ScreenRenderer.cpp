#include "terminal/ScreenRenderer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "charset/Codeset.h"
#include "pc/Cp437.h"
#include "pc/Palette.h"
#include "terminal/Terminfo.h"

namespace terminal {

namespace {

constexpr int pcColumns = pc::TextVideo::columns;
constexpr int pcRows = pc::TextVideo::rows;

constexpr const auto& ansiColour = TerminalOutput::ansiOfPc;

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

// A number's decimal digits at `at` (room for eleven); where they end.
// Moves and counts mostly take one or two, written here at once.
char* putDecimal(char* at, int value) {
    if (static_cast<unsigned>(value) < 10) {
        *at = static_cast<char>('0' + value);
        return at + 1;
    }
    if (static_cast<unsigned>(value) < 100) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
        return at + 2;
    }
    return std::to_chars(at, at + 11, value).ptr;
}

// CSI value final at `at`, the parameter always written, as the entry's
// strings write it; where it ends.
char* putCsi(char* at, int value, char final) {
    *at++ = '\x1B';
    *at++ = '[';
    at = putDecimal(at, value);
    *at++ = final;
    return at;
}

// CSI row;column H at `at`, its default parameters (1) left out; where it ends.
char* putAddress(char* at, int row, int column) {
    *at++ = '\x1B';
    *at++ = '[';
    if (row > 0 || column > 0) at = putDecimal(at, row + 1);
    if (column > 0) {
        *at++ = ';';
        at = putDecimal(at, column + 1);
    }
    *at++ = 'H';
    return at;
}

// Kept bytes at `at`, copied whole (a fixed size copies fastest), `length`
// of them counted; where they end.
template <std::size_t size>
char* putKept(char* at, const std::array<char, size>& data, std::size_t length) {
    std::memcpy(at, data.data(), size);
    return at + length;
}

void appendCsi(std::string& out, int value, char final) {
    char sequence[16];
    out.append(sequence, putCsi(sequence, value, final));
}

}  // namespace

// Bytes gathered on the stack and appended at once: moves known to be
// short, and the glyphs of the single cells drawn after them, over the runs
// of a frame until something else is written.
class PendingBytes {
  public:
    static constexpr int moveCapacity = 128;
    // Room for a move and a row of single cells after the bytes gathered.
    bool hasRoomForRun() const { return hasRoomForRunAt(end_); }
    bool hasRoomForRunAt(const char* end) const {
        return end + moveCapacity + pcColumns * sizeof(Glyph::bytes) <= data_ + sizeof data_;
    }
    void operator+=(const std::string& bytes) {
        for (const char c : bytes) *end_++ = c;
    }
    void append(std::size_t times, char c) {
        for (std::size_t i = 0; i < times; ++i) *end_++ = c;
    }
    void csi(int value, char final) { end_ = putCsi(end_, value, final); }
    // For a loop that appends through a local pointer and hands it back.
    char* end() { return end_; }
    void resumeAt(char* end) { end_ = end; }
    void appendTo(std::string& out) {
        if (end_ != data_) out.append(data_, end_);
        end_ = data_;
    }
    std::string_view gathered() const { return {data_, static_cast<std::size_t>(end_ - data_)}; }
    void clear() { end_ = data_; }

  private:
    char data_[1024];
    char* end_ = data_;
};

namespace {

// A glyph's bytes at `at`; where they end. Its bytes and length are one
// word: one load and one store where the length is its last byte.
char* putGlyph(char* at, const Glyph& glyph) {
    static_assert(offsetof(Glyph, length) == sizeof(Glyph::bytes));
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, &glyph, sizeof word);
        std::memcpy(at, &word, sizeof word);
        return at + (word >> 24);
    } else {
        std::memcpy(at, glyph.bytes.data(), glyph.bytes.size());
        return at + glyph.length;
    }
}

// The glyphs of single cells whose pen and character set are `pen` (as
// penKey gives them), from `column` on, after `bytes`, with the copy of
// what is shown brought up to date: up to `singlesEnd`, the start of a
// stretch of equal cells before `end`, or a cell in another pen
// (`penDiffers`). The column after them. Everything in locals, so that
// the stores have nothing to read again.
// In line wherever it is used: a call would put the locals back in memory.
[[gnu::always_inline]] inline int copySingles(const uint8_t* cells, uint8_t* shown,
                                              const Glyph* glyphs, int column, int end,
                                              int singlesEnd, bool pairsAsSingles, unsigned pen,
                                              char*& bytes, bool& penDiffers) {
    char* at = bytes;
    for (;;) {
        const uint8_t attribute = cells[column * 2 + 1];
        const Glyph& glyph = glyphs[cells[column * 2]];
        if ((attribute | unsigned{glyph.alternate} << 8) != pen) {
            penDiffers = true;
            break;
        }
        at = putGlyph(at, glyph);
        std::memcpy(shown + column * 2, cells + column * 2, 2);
        ++column;
        if (column >= singlesEnd) break;
        if (startsStretch(cells, column, end, singlesEnd, pairsAsSingles)) break;
    }
    bytes = at;
    return column;
}

void appendCsi(PendingBytes& out, int value, char final) {
    out.csi(value, final);
}

// A move of one step `times` over.
template <class Out>
void appendTimes(Out& out, const std::string& step, int times) {
    if (step.size() == 1) {
        out.append(static_cast<std::size_t>(times), step[0]);
        return;
    }
    for (int i = 0; i < times; ++i) out += step;
}

// The length of CSI value final: looked up for the values moves and counts take.
constexpr int csiLengthOf(int value) {
    return 3 + (value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 5);
}
constexpr auto csiLengths = [] {
    std::array<uint8_t, 256> lengths{};
    for (int value = 0; value < 256; ++value)
        lengths[value] = static_cast<uint8_t>(csiLengthOf(value));
    return lengths;
}();
int csiLength(int value) {
    return static_cast<unsigned>(value) < csiLengths.size() ? csiLengths[value]
                                                            : csiLengthOf(value);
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
    : output_(std::move(output)), pens_(pensFor(output_)), moves_(movesFor(output_)) {}

// Each part of a move worked out once for the entry, so that planning one
// is a few look-ups: along a row by the gap or by the column it ends in, and
// up or down by the lines.
ScreenRenderer::MoveTable ScreenRenderer::movesFor(const TerminalOutput& output) {
    MoveTable table;
    const auto better = [](Horizontal& best, int cost, Horizontal::Kind kind) {
        if (cost < best.cost) best = {cost, kind};
    };
    for (int n = 0; n < MoveTable::columns; ++n) {
        Horizontal forward{unreachable, Horizontal::none};
        Horizontal backward{unreachable, Horizontal::none};
        if (n == 1 && !output.cursorRight.empty())
            better(forward, static_cast<int>(output.cursorRight.size()), Horizontal::right);
        if (output.ansiRightBy) better(forward, csiLength(n), Horizontal::rightBy);
        if (!output.cursorLeft.empty())
            better(backward, n * static_cast<int>(output.cursorLeft.size()), Horizontal::left);
        if (output.ansiLeftBy) better(backward, csiLength(n), Horizontal::leftBy);
        table.forward[n] = forward;
        table.backward[n] = backward;
        table.toColumn[n] = {output.ansiColumnAddress ? csiLength(n + 1) : unreachable,
                             Horizontal::column};
        const int rest = n == 0 ? 0 : output.ansiRightBy ? csiLength(n) : unreachable;
        table.returnTo[n] = {output.carriageReturn.empty()
                                 ? unreachable
                                 : static_cast<int>(output.carriageReturn.size()) + rest,
                             Horizontal::returnThenRight};
    }
    for (int down = -MoveTable::lines; down <= MoveTable::lines; ++down) {
        const std::string& step = down > 0 ? output.cursorDown : output.cursorUp;
        const bool byCount = down > 0 ? output.ansiDownBy : output.ansiUpBy;
        const int lines = down > 0 ? down : -down;
        const int stepsCost = step.empty() ? unreachable : lines * static_cast<int>(step.size());
        const int countCost = byCount ? csiLength(lines) : unreachable;
        table.vertical[down + MoveTable::lines] = {down == 0 ? 0 : std::min(stepsCost, countCost),
                                                   stepsCost <= countCost};
    }
    // Built on the stack, as moves are: this runs before the first frame.
    PendingBytes built;
    const auto keep = [&built](MoveTable::Bytes& bytes, int cost, const auto& build) {
        if (cost > MoveTable::Bytes::capacity) return;
        build(built);
        // All of the room copied, as one fixed-size copy: the buffer holds more.
        const std::string_view kept = built.gathered();
        std::memcpy(bytes.data.data(), kept.data(), bytes.data.size());
        bytes.length = static_cast<uint8_t>(kept.size());
        built.clear();
    };
    for (int n = 0; n < MoveTable::columns; ++n) {
        const auto horizontal = [&](MoveTable::Bytes& bytes, Horizontal move, int from, int to) {
            keep(bytes, move.cost,
                 [&](PendingBytes& out) { appendHorizontal(out, output, move, from, to); });
        };
        horizontal(table.forwardBytes[n], table.forward[n], 0, n);
        horizontal(table.backwardBytes[n], table.backward[n], n, 0);
        horizontal(table.toColumnBytes[n], table.toColumn[n], 0, n);
        horizontal(table.returnToBytes[n], table.returnTo[n], MoveTable::columns, n);
    }
    for (int down = -MoveTable::lines; down <= MoveTable::lines; ++down) {
        const MoveTable::Vertical vertical = table.vertical[down + MoveTable::lines];
        keep(table.verticalBytes[down + MoveTable::lines], vertical.cost,
             [&](PendingBytes& out) { appendVertical(out, output, down, vertical.bySteps); });
    }
    return table;
}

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

// Keys typed at the notice are dropped, Esc's excepted: the terminal PC
// leaves the program with it.
std::string ScreenRenderer::tooSmallNotice(TerminalSize size, TerminalSize least, int brevity) {
    const auto times = [](TerminalSize s) {
        return std::to_string(s.columns) + " \u00D7 " + std::to_string(s.rows);
    };
    // Short lines, so that a narrow window breaks none of them.
    if (brevity >= briefest) return "Too small: Esc leaves hofedit.";
    if (brevity == 1) {
        return "hofedit needs " + times(least) + ";\nthis is " + times(size) +
               ".\nEsc leaves hofedit.";
    }
    return "hofedit needs at least " + times(least) + ";\nthis window is " + times(size) +
           ".\nMake the window larger,\nor press Esc to leave hofedit\n(unsaved changes are "
           "dropped).";
}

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

ScreenRenderer::Cell ScreenRenderer::cellAt(const pc::TextVideo& video, int row, int column) {
    return {video.character(0, row, column), video.attribute(0, row, column)};
}

std::string ScreenRenderer::frame(const pc::TextVideo& video) {
    std::string out;
    out.reserve(256);  // what most frames take, in one allocation
    frame(video, out);
    return out;
}

void ScreenRenderer::frame(const pc::TextVideo& video, std::string& out) {
    const Layout layout = layoutFor(video);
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
    const bool everything = !screenKnown_;
    if (everything) {
        startScreen(out, shown);
        if (layout == Layout::cropped) keepOutsideTheWindow(shown);
    }
    drawCells(out, shown, everything);
    drawCursor(out, shown);
}

void ScreenRenderer::drawNotice(std::string& out) {
    startFullRedraw(out);
    const int width = std::max(size_.columns, 1);
    // A window too small for the advice still says what is wrong, and how to leave.
    auto lines = wrap(tooSmallNotice(size_, smallestView_), width);
    for (int brevity = 1; brevity <= briefest && static_cast<int>(lines.size()) > size_.rows;
         ++brevity)
        lines = wrap(tooSmallNotice(size_, smallestView_, brevity), width);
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

// A full redraw of page 0: the terminal cleared, and each cell the clear
// already shows as it should is marked as shown; every other cell is marked
// as differing, so that it is drawn.
void ScreenRenderer::startScreen(std::string& out, const pc::TextVideo& video) {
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
    const uint8_t* cells = video.memory.data();
    for (int i = 0; i < pcColumns * pcRows; ++i) {
        const Cell cell{cells[i * 2], cells[i * 2 + 1]};
        const bool cleared =
            clearPen && isBlank(cell) && looksErased(pens_[cell.attribute], *clearPen);
        shown_[i * 2] = cleared ? cell.character : static_cast<uint8_t>(~cell.character);
        shown_[i * 2 + 1] = cell.attribute;
    }
}

void ScreenRenderer::keepOutsideTheWindow(const pc::TextVideo& view) {
    for (int row = 0; row < pcRows; ++row) {
        for (int column = 0; column < pcColumns; ++column) {
            if (row < size_.rows && column < size_.columns) continue;
            const int i = row * pcColumns + column;
            shown_[i * 2] = view.character(0, row, column);
            shown_[i * 2 + 1] = view.attribute(0, row, column);
        }
    }
}

// The first column from `column` on, before `end`, where a row of video
// memory and the terminal's copy differ; `end` where none does. Four cells
// at a time, the last four read past `end` (both hold bytes there) and
// any difference there left out.
int ScreenRenderer::firstDifference(const uint8_t* now, const uint8_t* was, int column, int end) {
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

void ScreenRenderer::drawCells(std::string& out, const pc::TextVideo& video, bool everything) {
    constexpr std::size_t rowBytes = pcColumns * 2;
    // Only the cells written since the last frame can differ from what is shown.
    pc::TextVideo::Written written = video.takeWritten(0, reading_);
    if (everything) written = {};
    // A terminal one row short shows no row 23.
    if (layout_ == Layout::folded) written.rows &= ~(pc::TextVideo::Rows{1} << foldedRow);
    PendingBytes pending;
    // The usual run, single cells after a short move, goes out here with
    // the cursor, the pen and the end of the gathered bytes in locals, which
    // the bytes' stores cannot make stale; anything else goes through
    // drawRun, with them handed back first and taken up again after.
    const bool quick = layout_ == Layout::whole && output_.ansiCursorAddress;
    const bool rowAddressing = output_.ansiRowAddress;
    const Glyph* const glyphs = output_.glyphs.data();
    const int columns = size_.columns;
    bool known = false;  // the cursor's place, with no wrap pending
    int atRow = 0;
    int atColumn = 0;
    unsigned pen = 0;
    char* bytes = nullptr;
    const auto takeUp = [&] {
        known = at_ && !wrapPending_;
        if (known) {
            atRow = at_->row;
            atColumn = at_->column;
        }
        pen = penKey();
        bytes = pending.end();
    };
    const auto handBack = [&] {
        pending.resumeAt(bytes);
        if (known) at_ = Position{atRow, atColumn};
    };
    takeUp();
    for (pc::TextVideo::Rows rows = written.rows; rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        const int last = written.columns[row].end;
        const uint8_t* now = video.memory.data() + pc::TextVideo::offsetOf(0, row, 0);
        uint8_t* was = &shown_[row * rowBytes];
        const int singlesLimit = singlesLimitFor(row);
        for (int column = firstDifference(now, was, written.columns[row].first, last);
             column < last;) {
            int end = column + 1;
            while (end < last && cellWord(now + end * 2) != cellWord(was + end * 2)) ++end;
            const int next = firstDifference(now, was, end, last);
            if (!pending.hasRoomForRunAt(bytes)) {
                pending.resumeAt(bytes);
                pending.appendTo(out);
                bytes = pending.end();
            }
            const int singlesEnd = std::min(end, singlesLimit);
            char* moved = nullptr;
            if (known && !weighEveryRun_ && column < singlesEnd &&
                !startsStretch(now, column, end, singlesEnd, true)) {
                if (atRow == row && atColumn == column) {
                    moved = bytes;
                } else if (quick && atRow == row && atColumn + 1 == column &&
                           glyphs[now[atColumn * 2]].length == 1 &&
                           (now[atColumn * 2 + 1] | unsigned{glyphs[now[atColumn * 2]].alternate}
                                                        << 8) == pen) {
                    // One cell between, one byte in the pen in use: no move is
                    // shorter than writing it again.
                    moved = putGlyph(bytes, glyphs[now[atColumn * 2]]);
                } else if (quick) {
                    moved = tableMove(moves_, rowAddressing, atRow, atColumn, row, column, bytes);
                    // Rewriting a few unchanged cells as they are may be shorter.
                    if (moved != nullptr && atRow == row && atColumn < column &&
                        column - atColumn <= 8)
                        moved = rewriteIfShorter(now, glyphs, pen, atColumn, column, bytes, moved);
                }
            }
            if (moved != nullptr) {
                bytes = moved;
                for (;;) {
                    bool penDiffers = false;
                    column = copySingles(now, was, glyphs, column, end, singlesEnd, true, pen,
                                         bytes, penDiffers);
                    if (!penDiffers) break;
                    bytes = switchPen(out, pending, bytes, now[column * 2 + 1],
                                      glyphs[now[column * 2]].alternate);
                    pen = penKey();
                }
                atRow = row;
                atColumn = column;
                if (column >= columns) {
                    // Past the last column: advance knows what the terminal does there.
                    pending.resumeAt(bytes);
                    advance(row, column - 1);
                    takeUp();
                }
            }
            if (column < end) {
                handBack();
                drawRun(out, pending, video, row, column, end, next == last);
                takeUp();
            }
            column = next;
        }
    }
    handBack();
    pending.appendTo(out);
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
    uint8_t* shown = &shown_[static_cast<std::size_t>(row * pcColumns) * 2];
    char* bytes = text.end();
    for (;;) {
        bool penDiffers = false;
        column = copySingles(cells, shown, output_.glyphs.data(), column, end, singlesEnd,
                             !weighEveryRun_, penKey(), bytes, penDiffers);
        if (!penDiffers) break;
        bytes = switchPen(out, text, bytes, cells[column * 2 + 1],
                          output_.glyphs[cells[column * 2]].alternate);
    }
    text.resumeAt(bytes);
    advance(row, column - 1);
    return column;
}

// A single cell's pen and character set, where they differ from the
// terminal's: what is gathered goes out first. The gathered bytes' end after.
// A change of pen made before, in the character set in use, goes on after
// the gathered bytes instead, as setPen would write it.
char* ScreenRenderer::switchPen(std::string& out, PendingBytes& text, char* bytes,
                                uint8_t attribute, bool alternate) {
    const Pen& pen = pens_[attribute];
    if (!pen_ || !(*pen_ == pen) || alternate != alternateCharset_) {
        if (pen_ && alternate == alternateCharset_ &&
            text.hasRoomForRunAt(bytes + sizeof(PenSwitch::bytes))) {
            const uint32_t key = penKey(pen_) << 16 | penKey(pen);
            const PenSwitch& known = penSwitchFor(key);
            // (A reset that leaves the other character set would need it entered again.)
            if (known.key == key &&
                !(known.resets && output_.resetLeavesAlternateCharset && alternateCharset_)) {
                std::memcpy(bytes, known.bytes, sizeof known.bytes);
                pen_ = pen;
                penAttribute_ = attribute;
                return bytes + known.length;
            }
        }
        text.resumeAt(bytes);
        text.appendTo(out);
        setPen(out, pen);
        setAlternateCharset(out, alternate);
        bytes = text.end();
    }
    penAttribute_ = attribute;
    return bytes;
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

// One cell where the cursor is, as the terminal's column allows: nothing to
// weigh for a single cell but its pen and character set.
void ScreenRenderer::drawOne(std::string& out, int row, int column, Cell cell) {
    setPen(out, pens_[cell.attribute]);
    const Glyph& glyph = output_.glyphs[cell.character];
    setAlternateCharset(out, glyph.alternate);
    out += glyph.text();
    remember(row, column, 1, cell);
    advance(row, column);
}

// What the terminal now shows in count cells of a row from column.
void ScreenRenderer::remember(int row, int column, int count, Cell cell) {
    for (int c = column; c < column + count; ++c) {
        shown_[(row * pcColumns + c) * 2] = cell.character;
        shown_[(row * pcColumns + c) * 2 + 1] = cell.attribute;
    }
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
    char sequence[32];
    out.append(sequence, putAddress(sequence, row, column));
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
    if (static_cast<unsigned>(from) < MoveTable::columns &&
        static_cast<unsigned>(to) < MoveTable::columns) {
        // In the order the ways are weighed below: the first of equal costs wins.
        best = to > from ? moves_.forward[to - from] : moves_.backward[from - to];
        if (moves_.toColumn[to].cost < best.cost) best = moves_.toColumn[to];
        if (to < from && moves_.returnTo[to].cost < best.cost) best = moves_.returnTo[to];
        return best;
    }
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

template <class Out>
void ScreenRenderer::appendHorizontal(Out& out, const TerminalOutput& output, Horizontal move,
                                      int from, int to) {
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

// The shortest way from where the cursor is (known) to row, column, by
// relative moves or an address: the bytes of each way are counted, and only
// the shortest is built.
ScreenRenderer::Move ScreenRenderer::planMove(int pcRow, int column) const {
    Move move;
    // Past the last column the terminal waits to wrap: only a carriage return
    // (or an address) moves from there for sure.
    if (wrapPending_ && output_.carriageReturn.empty()) return move;
    // Counted in the terminal's rows.
    const int row = screenRow(pcRow);
    move.fromColumn = wrapPending_ ? 0 : at_->column;
    const int start = wrapPending_ ? static_cast<int>(output_.carriageReturn.size()) : 0;
    move.horizontal = horizontalMove(move.fromColumn, column);
    move.down = row - screenRow(at_->row);
    // Down or up one line at a time, or by a count.
    int verticalCost;
    if (move.down >= -MoveTable::lines && move.down <= MoveTable::lines) {
        const MoveTable::Vertical vertical = moves_.vertical[move.down + MoveTable::lines];
        verticalCost = vertical.cost;
        move.bySteps = vertical.bySteps;
    } else {
        const std::string& step = move.down > 0 ? output_.cursorDown : output_.cursorUp;
        const bool byCount = move.down > 0 ? output_.ansiDownBy : output_.ansiUpBy;
        const int lines = move.down > 0 ? move.down : -move.down;
        const int stepsCost = step.empty() ? unreachable : lines * static_cast<int>(step.size());
        const int countCost = byCount ? csiLength(lines) : unreachable;
        move.bySteps = stepsCost <= countCost;
        verticalCost = std::min(stepsCost, countCost);
    }
    const int relative = start + verticalCost + move.horizontal.cost;
    // No address is shorter than three bytes (CSI H): a shorter relative move,
    // as most are, is the move.
    if (relative < 3) {
        move.kind = Move::relative;
        move.cost = relative;
        return move;
    }
    int addressCost = unreachable;
    if (output_.ansiCursorAddress) {
        addressCost = row == 0 && column == 0
                          ? 3
                          : csiLength(row + 1) + (column > 0 ? csiLength(column + 1) - 2 : 0);
    }
    const int rowAddress = move.down != 0 && output_.ansiRowAddress
                               ? start + csiLength(row + 1) + move.horizontal.cost
                               : unreachable;
    const int best = std::min(relative, rowAddress);
    if (addressCost <= best || best >= unreachable) {
        move.cost = addressCost;  // unreachable: the entry's own cup, its length unknown
        return move;
    }
    move.kind = rowAddress < relative ? Move::rowAddress : Move::relative;
    move.cost = best;
    return move;
}

template <class Out>
void ScreenRenderer::appendMove(Out& out, const Move& move, int pcRow, int column) const {
    if constexpr (std::is_same_v<Out, std::string>) {
        if (move.kind == Move::address) {
            appendCursorAddress(out, pcRow, column);
            return;
        }
    }
    if (wrapPending_) out += output_.carriageReturn;
    if (move.kind == Move::rowAddress) {
        appendCsi(out, screenRow(pcRow) + 1, 'd');
    } else {
        appendVertical(out, output_, move.down, move.bySteps);
    }
    appendHorizontal(out, output_, move.horizontal, move.fromColumn, column);
}

template <class Out>
void ScreenRenderer::appendVertical(Out& out, const TerminalOutput& output, int down,
                                    bool bySteps) {
    if (down != 0 && bySteps) {
        appendTimes(out, down > 0 ? output.cursorDown : output.cursorUp, std::abs(down));
    } else if (down != 0) {
        appendCsi(out, std::abs(down), down > 0 ? 'B' : 'A');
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

bool ScreenRenderer::quickMove(PendingBytes& pending, int row, int column) {
    if (!at_ || wrapPending_ || layout_ != Layout::whole || !output_.ansiCursorAddress ||
        weighEveryRun_)
        return false;
    // A few cells ahead on the row might be rewritten instead: moveTo weighs that.
    if (at_->row == row && at_->column < column && column - at_->column <= 8) return false;
    char* const bytes = tableMove(moves_, output_.ansiRowAddress, at_->row, at_->column, row,
                                  column, pending.end());
    if (bytes == nullptr) return false;
    pending.resumeAt(bytes);
    at_ = Position{row, column};
    return true;
}

// The terminal's rows are page 0's, the cursor's place is known, no wrap is
// pending and the entry addresses the cursor in the ANSI form.
char* ScreenRenderer::tableMove(const MoveTable& moves, bool rowAddressing, int atRow, int atColumn,
                                int row, int column, char* out) {
    const int from = atColumn;
    const int down = row - atRow;
    if (static_cast<unsigned>(from) >= MoveTable::columns ||
        static_cast<unsigned>(column) >= MoveTable::columns || down < -MoveTable::lines ||
        down > MoveTable::lines)
        return nullptr;
    // Along the row as horizontalMove chooses, the first of equal costs winning.
    static constexpr Horizontal stay{0, Horizontal::none};
    static constexpr MoveTable::Bytes nothing{0, {}};
    const Horizontal* horizontal = &stay;
    const MoveTable::Bytes* bytes = &nothing;
    if (column > from) {
        horizontal = &moves.forward[column - from];
        bytes = &moves.forwardBytes[column - from];
    } else if (column < from) {
        horizontal = &moves.backward[from - column];
        bytes = &moves.backwardBytes[from - column];
    }
    if (column != from && moves.toColumn[column].cost < horizontal->cost) {
        horizontal = &moves.toColumn[column];
        bytes = &moves.toColumnBytes[column];
    }
    if (column < from && moves.returnTo[column].cost < horizontal->cost) {
        horizontal = &moves.returnTo[column];
        bytes = &moves.returnToBytes[column];
    }
    const MoveTable::Vertical& vertical = moves.vertical[down + MoveTable::lines];
    const MoveTable::Bytes& verticalBytes = moves.verticalBytes[down + MoveTable::lines];
    const int relative = vertical.cost + horizontal->cost;
    if (relative >= 3) {
        // An address or a row address may be shorter, as planMove weighs them.
        const int address = row == 0 && column == 0
                                ? 3
                                : csiLength(row + 1) + (column > 0 ? csiLength(column + 1) - 2 : 0);
        const int rowAddress =
            down != 0 && rowAddressing ? csiLength(row + 1) + horizontal->cost : unreachable;
        if (address <= std::min(relative, rowAddress)) {
            return putAddress(out, row, column);
        }
        if (bytes->length == MoveTable::Bytes::notKept) return nullptr;
        if (rowAddress < relative) {
            out = putCsi(out, row + 1, 'd');
            return putKept(out, bytes->data, bytes->length);
        }
        if (verticalBytes.length == MoveTable::Bytes::notKept) return nullptr;
    }
    out = putKept(out, verticalBytes.data, verticalBytes.length);
    return putKept(out, bytes->data, bytes->length);
}

void ScreenRenderer::moveTo(std::string& out, const pc::TextVideo& video, int row, int column,
                            PendingBytes* pending) {
    if (isAt(row, column)) return;
    // The cell just passed, as it is, in the pen and character set in use and
    // one byte long: shorter than any move, and nothing else to weigh.
    if (at_ && !wrapPending_ && at_->row == row && at_->column + 1 == column && pen_) {
        const Cell cell = cellAt(video, row, at_->column);
        const Glyph& glyph = output_.glyphs[cell.character];
        if (glyph.length == 1 && pens_[cell.attribute] == *pen_ &&
            glyph.alternate == alternateCharset_) {
            if (pending != nullptr) pending->appendTo(out);
            // As drawSame writes it, with nothing to set first, but on the
            // corner that would scroll.
            const int passed = at_->column;
            if (output_.lastCellScrolls && screenRow(row) == size_.rows - 1 &&
                passed + 1 == size_.columns) {
                drawSame(out, row, passed, 1, cell, false);
                return;
            }
            out += glyph.bytes[0];
            remember(row, passed, 1, cell);
            advance(row, passed);
            return;
        }
    }
    if (pending != nullptr) {
        if (quickMove(*pending, row, column)) return;
    } else {
        PendingBytes bytes;
        const bool moved = quickMove(bytes, row, column);
        bytes.appendTo(out);
        if (moved) return;
    }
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
        if (moveCost >= unreachable)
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

// A pen in 13 bits, and an unknown one as none of them.
uint32_t ScreenRenderer::penKey(const std::optional<Pen>& pen) {
    if (!pen) return 0x7FFF;
    return static_cast<uint32_t>(pen->foreground + 1) |
           static_cast<uint32_t>(pen->background + 1) << 5 |
           static_cast<uint32_t>(pen->bold) << 10 | static_cast<uint32_t>(pen->blink) << 11 |
           static_cast<uint32_t>(pen->reverse) << 12;
}

void ScreenRenderer::setPen(std::string& out, Pen pen) {
    if (pen_ == pen) return;
    const uint32_t key = penKey(pen_) << 16 | penKey(pen);
    PenSwitch& known = penSwitchFor(key);
    if (known.key == key) {
        out.append(known.bytes, known.length);
        if (known.resets && output_.resetLeavesAlternateCharset) alternateCharset_ = false;
        pen_ = pen;
        penAttribute_ = -1;
        return;
    }
    const std::size_t before = out.size();
    bool resets = false;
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
            resets = true;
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
    if (out.size() - before <= sizeof known.bytes) {
        known.key = key;
        known.resets = resets;
        known.length = static_cast<uint8_t>(out.size() - before);
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), known.bytes);
    }
    pen_ = pen;
    penAttribute_ = -1;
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
    // The PC draws its cursor in the foreground colour of the cell it is on.
    const uint32_t colour = pc::textPalette[video.attribute(0, cursor.row, cursor.column) & 0x0F];
    if (cursorColour_ != colour) {
        const std::string sequence = output_.cursorColour(colour);
        out += sequence;
        colourChanged_ = colourChanged_ || !sequence.empty();
        cursorColour_ = colour;
    }
}

}  // namespace terminal
