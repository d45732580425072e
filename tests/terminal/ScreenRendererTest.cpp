/*
 * Checks the bytes the screen renderer sends for given states of the PC's video memory, either as
 * exact strings or by replaying them into a small terminal emulator and comparing its cells and
 * cursor with page 0. The usual path is to change the TextVideo, call frame(), feed the returned
 * bytes to the emulator and compare. A frame holds differences against the one before it, so an
 * emulator stays in step only if it is fed the frames in order; where a test drops some, it goes
 * on with a fresh, poisoned emulator that needs a full redraw. Tables of cases carry small change
 * functions for the parameterised tests, and the random tests use fixed seeds, so a failing frame
 * can be reached again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Escaped.h"
#include "pc/Cp437.h"
#include "pc/Palette.h"
#include "terminal/ScreenRenderer.h"

namespace {

using terminal::ScreenRenderer;
using terminal::TerminalSize;

std::string printable(std::string_view bytes) {
    return testing_support::escaped(bytes, false);
}

// The ANSI colour number that stands for a PC colour.
int ansiOf(int pcColour) {
    // The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps
    // those two bits and green stays. Bit 3, the bright bit, is carried over: PC 1 (blue) gives 4,
    // and PC 9 (light blue) gives 4 + 8 = 12.
    constexpr int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return order[pcColour & 7] + (pcColour & 8);
}

// A terminal as the renderer may assume it: UTF-8, autowrap off, the few
// sequences the renderer uses. Anything else, a raw control byte above all,
// fails the test.
class ModelTerminal {
  public:
    // Lies outside 0-15, so a cell left in the terminal's own colours can't pass for one drawn in
    // palette black or light grey.
    static constexpr int defaultColour = -1;
    // Serves both as a screen cell and, in pen_, as the current attributes. A default-built Cell
    // is a blank in the terminal's own colours, which is what SGR 0 puts back into the pen.
    struct Cell {
        char32_t glyph = U' ';
        int foreground = defaultColour;  // ANSI colour numbers 0-15
        int background = defaultColour;
        bool blink = false;
    };

    // Cells are kept row by row, so a cell's index is row * columns + column; they start as blanks
    // in the default colours.
    ModelTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

    // Replays one frame. Cursor, pen and cells carry over from call to call, since a frame builds
    // on what the last one left; the parser keeps nothing, so a sequence split between two calls
    // is reported as a failure. Every branch moves i forward by at least one byte, which lets
    // parsing go on after a bad byte.
    void feed(std::string_view bytes) {
        cellsWritten = 0;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1B) {
                i = escape(bytes, i + 1);
            } else if (c == 0x07) {
                // The BEL that ends an OSC is consumed in escape(), so a BEL that gets here stood
                // alone.
                ++bells;
                ++i;
            } else if (c == '\r' || c == '\n' || c == '\b') {
                // Output processing is off: LF moves down only, CR and BS along the row.
                if (c == '\r') cursorColumn = 0;
                // On the bottom row LF leaves the cursor where it is. The model doesn't scroll, so
                // a line feed too many shows up later as cells or a cursor on the wrong row.
                if (c == '\n') cursorRow = std::min(cursorRow + 1, rows_ - 1);
                if (c == '\b') cursorColumn = std::max(cursorColumn - 1, 0);
                ++i;
            } else if (c < 0x20 || c == 0x7F) {
                ADD_FAILURE() << "raw control byte " << int(c) << " in " << printable(bytes);
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    // Fills the screen with a mark unlike what a correct frame leaves: a cell the renderer wrongly
    // takes as already right keeps its blinking # and fails the comparison. Pen and cursor are not
    // touched.
    void poison() {
        for (auto& cell : cells_) cell = Cell{U'#', 3, 5, true};
    }

    // Has no range check; row and column must lie within the size the model was built with.
    const Cell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    // The text is UTF-8, so it may hold more bytes than the row has columns: a row with one
    // two-byte glyph in 80 columns gives 81 bytes.
    std::string rowText(int row) const {
        std::string text;
        for (int column = 0; column < columns_; ++column)
            pc::appendUtf8(text, at(row, column).glyph);
        return text;
    }

    int cursorRow = 0;
    int cursorColumn = 0;
    // Erasing fills with the current colours (bce) or with the default ones.
    bool backgroundColourErase = true;
    bool cursorVisible = true;
    int cursorStyle = 0;
    int bells = 0;
    int cellsWritten = 0;      // by the last feed
    std::string cursorColour;  // as OSC 12 set it; empty for the terminal's own
    int directColours = 0;     // 24-bit colours set

  private:
    // Pre: ESC has just been read.
    std::size_t escape(std::string_view bytes, std::size_t i) {
        // Each return value of this function is the index where feed() goes on, past whatever was
        // consumed. Here nothing follows the ESC, which a frame made of whole sequences can't
        // produce.
        if (i >= bytes.size()) {
            ADD_FAILURE() << "ESC at the end of " << printable(bytes);
            return i;
        }
        if (bytes[i] == ']') {
            // OSC 12 ; colour BEL sets the cursor's colour, OSC 112 BEL resets it.
            const auto end = bytes.find('\a', i);
            if (end == std::string_view::npos) {
                ADD_FAILURE() << "unfinished OSC in " << printable(bytes);
                // With no BEL there is no telling where the command ends, so the rest of the frame
                // is dropped rather than drawn as text.
                return bytes.size();
            }
            // The command lies between the bracket at i and the BEL at end. For ESC ] 112 BEL at
            // the start of a frame, i is 1 and end is 5, so three bytes from index 2 are taken:
            // 112.
            const std::string_view command = bytes.substr(i + 1, end - i - 1);
            if (command.starts_with("12;")) {
                cursorColour = std::string(command.substr(3));
            } else if (command == "112") {
                cursorColour.clear();
            } else {
                ADD_FAILURE() << "unexpected OSC in " << printable(bytes);
            }
            return end + 1;
        }
        // Character set shifts such as ESC ( 0 end here as failures too, so output in a set other
        // than UTF-8 has to be compared as bytes and not fed to the model.
        if (bytes[i] != '[') {
            ADD_FAILURE() << "unexpected ESC " << bytes[i] << " in " << printable(bytes);
            return i + 1;
        }
        ++i;
        // Pre: CSI has just been read.
        bool privateMode = false;
        if (i < bytes.size() && bytes[i] == '?') {
            privateMode = true;
            ++i;
        }
        // Digits gather in number until a semicolon or the final byte closes them; an empty place
        // becomes -1. So 5;97;40 gives 5, 97 and 40, and ;5 gives -1 and 5. The space is the one
        // intermediate byte taken, as in CSI 3 SP q for the cursor's shape.
        std::vector<int> parameters;
        std::string number;
        std::string intermediate;
        while (i < bytes.size()) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9') {
                number += c;
            } else if (c == ';') {
                parameters.push_back(number.empty() ? -1 : std::stoi(number));
                number.clear();
            } else if (c == ' ') {
                intermediate += c;
            } else {
                break;
            }
            ++i;
        }
        if (i >= bytes.size()) {
            ADD_FAILURE() << "unfinished CSI in " << printable(bytes);
            return i;
        }
        // The last parameter has no semicolon after it, so it is added here. The list stays empty
        // when the sequence had none at all, which control() needs for the bare J and K and sgr()
        // reads as a reset.
        if (!number.empty() || !parameters.empty()) {
            parameters.push_back(number.empty() ? -1 : std::stoi(number));
        }
        control(bytes[i], privateMode, intermediate, parameters, bytes);
        return i + 1;
    }

    // A missing parameter, an empty one (-1) and an explicit 0 all give the fallback, so CSI C,
    // CSI ;C and CSI 0 C each move one column.
    static int parameter(const std::vector<int>& parameters, std::size_t index, int fallback) {
        return index < parameters.size() && parameters[index] > 0 ? parameters[index] : fallback;
    }

    void control(char final, bool privateMode, const std::string& intermediate,
                 const std::vector<int>& parameters, std::string_view bytes) {
        // Each branch names the exact form it accepts, including whether the sequence is private
        // and has an intermediate byte. A form the renderer isn't meant to use, such as K with a
        // parameter, matches none of them and falls through to the failure at the end.
        if (privateMode && (final == 'h' || final == 'l') && parameters.size() == 1 &&
            parameters[0] == 25) {
            cursorVisible = final == 'h';
        } else if (!privateMode && intermediate == " " && final == 'q') {
            cursorStyle = parameter(parameters, 0, 0);
        } else if (!privateMode && intermediate.empty() && final == 'H') {
            // Addresses count from 1 and are cut to the screen's size: CSI 10;41 H goes to row 9,
            // column 40, and a bare CSI H goes to the top left.
            cursorRow = std::min(parameter(parameters, 0, 1), rows_) - 1;
            cursorColumn = std::min(parameter(parameters, 1, 1), columns_) - 1;
        } else if (!privateMode && intermediate.empty() && final == 'C') {
            // The relative moves stop at the screen's edges instead of wrapping, so one that goes
            // too far leaves the cursor short of where the renderer believes it to be.
            cursorColumn = std::min(cursorColumn + parameter(parameters, 0, 1), columns_ - 1);
        } else if (!privateMode && intermediate.empty() && final == 'D') {
            cursorColumn = std::max(cursorColumn - parameter(parameters, 0, 1), 0);
        } else if (!privateMode && intermediate.empty() && final == 'A') {
            cursorRow = std::max(cursorRow - parameter(parameters, 0, 1), 0);
        } else if (!privateMode && intermediate.empty() && final == 'B') {
            cursorRow = std::min(cursorRow + parameter(parameters, 0, 1), rows_ - 1);
        } else if (!privateMode && intermediate.empty() && final == 'G') {
            cursorColumn = std::min(parameter(parameters, 0, 1), columns_) - 1;
        } else if (!privateMode && intermediate.empty() && final == 'd') {
            cursorRow = std::min(parameter(parameters, 0, 1), rows_) - 1;
        } else if (!privateMode && intermediate.empty() && final == 'X') {
            // Erases in place; the cursor stays.
            const int end = std::min(cursorColumn + parameter(parameters, 0, 1), columns_);
            // The end was cut to the row's length: CSI 5 X at column 78 of 80 erases columns 78
            // and 79 and leaves the next row alone.
            for (int column = cursorColumn; column < end; ++column)
                cells_[cursorRow * columns_ + column] = erased();
        } else if (!privateMode && intermediate.empty() && final == 'b') {
            // Multiplexers that claim to be xterm repeat a one-byte character only.
            if (!lastGlyph_) ADD_FAILURE() << "REP with nothing before it in " << printable(bytes);
            // A multi-byte character fails even though xterm itself repeats it, because the model
            // stands for the least able terminal that has REP. Tests that allow such repeats
            // compare bytes instead.
            if (lastGlyphBytes_ > 1)
                ADD_FAILURE() << "REP after a multi-byte character in " << printable(bytes);
            // The count is of further copies: a, then CSI 5 b, makes six. The copies keep the
            // attributes the character was written with, whatever SGR came since. The conditions
            // on lastGlyph_ are tested here as well, so a misuse reported above draws nothing and
            // an empty optional is not read.
            for (int n = parameter(parameters, 0, 1); n > 0 && lastGlyph_ && lastGlyphBytes_ == 1;
                 --n)
                place(*lastGlyph_);
        } else if (!privateMode && intermediate.empty() && final == 'J' &&
                   parameter(parameters, 0, 0) == 2) {
            // Erasing fills with the current background, as terminals with bce do.
            for (auto& cell : cells_) cell = erased();
        } else if (!privateMode && intermediate.empty() && final == 'J' && parameters.empty()) {
            // From the cursor to the end of the screen.
            for (std::size_t i = static_cast<std::size_t>(cursorRow * columns_ + cursorColumn);
                 i < cells_.size(); ++i)
                cells_[i] = erased();
        } else if (!privateMode && intermediate.empty() && final == 'K' && parameters.empty()) {
            // From the cursor to the end of its row.
            for (int column = cursorColumn; column < columns_; ++column)
                cells_[cursorRow * columns_ + column] = erased();
        } else if (!privateMode && intermediate.empty() && final == 'm') {
            sgr(parameters, bytes);
        } else {
            ADD_FAILURE() << "unexpected CSI ending in " << final << " in " << printable(bytes);
        }
    }

    // Takes the parameters by value because a bare CSI m is turned into a 0 here. They act on the
    // pen from left to right, so in 0;5;31 the reset comes before the blink and the colour.
    void sgr(std::vector<int> parameters, std::string_view bytes) {
        if (parameters.empty()) parameters.push_back(0);
        for (std::size_t k = 0; k < parameters.size(); ++k) {
            const int p = parameters[k];
            // A 24-bit colour takes five parameters, 38 or 48, then 2, red, green and blue, and k
            // + 4 must still lie inside the list. 38;2;0;0;170 is 0000AA, the PC's blue, and is
            // stored as ANSI 4, so the same comparisons serve both palettes.
            if ((p == 38 || p == 48) && k + 4 < parameters.size() && parameters[k + 1] == 2) {
                // A 24-bit colour: the PC colour of that RGB, as its ANSI number.
                const uint32_t rgb = static_cast<uint32_t>(
                    parameters[k + 2] << 16 | parameters[k + 3] << 8 | parameters[k + 4]);
                const auto at = std::find(pc::textPalette.begin(), pc::textPalette.end(), rgb);
                if (at == pc::textPalette.end())
                    ADD_FAILURE() << "not a PC colour in " << printable(bytes);
                const int colour = ansiOf(static_cast<int>(at - pc::textPalette.begin()));
                (p == 38 ? pen_.foreground : pen_.background) = colour;
                ++directColours;
                // Skips the 2 and the three colour parts; the loop's own step then passes the 38
                // or 48. Without it the parts would be read as SGR codes of their own.
                k += 4;
            } else if (p == 0 || p == -1) {
                pen_ = Cell{};
            } else if (p == 5) {
                pen_.blink = true;
            } else if (p == 25) {
                pen_.blink = false;
            } else if (p >= 30 && p <= 37) {
                pen_.foreground = p - 30;
            } else if (p >= 90 && p <= 97) {
                // Bright foregrounds become 8-15: 94 gives 12, light blue.
                pen_.foreground = p - 90 + 8;
            } else if (p >= 40 && p <= 47) {
                pen_.background = p - 40;
            } else if (p == 39) {
                pen_.foreground = defaultColour;
            } else if (p == 49) {
                pen_.background = defaultColour;
            } else {
                // Bold (1) and the bright backgrounds (100-107) end here on purpose: brightness
                // must come from 90-97 or a 24-bit colour, and a PC background has just three bits
                // beside the blink bit.
                ADD_FAILURE() << "unexpected SGR " << p << " in " << printable(bytes);
            }
        }
    }

    std::size_t glyph(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length. A continuation byte, 80h to BFh, can't start a character
        // and gives 0, which is reported and skipped one byte at a time.
        int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > bytes.size()) {
            ADD_FAILURE() << "bad UTF-8 in " << printable(bytes);
            return i + 1;
        }
        // The mask strips the length bits from the lead byte: 1Fh for two bytes, 0Fh for three,
        // 07h for four. E2 98 BA starts as 2, becomes 98h with the next six bits and then 263Ah,
        // the smiling face.
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            codePoint = codePoint << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        Cell cell = pen_;
        cell.glyph = codePoint;
        place(cell);
        // Kept with its colours for a later REP. Erasing and cursor moves leave it as it is.
        lastGlyph_ = cell;
        lastGlyphBytes_ = length;
        return i + length;
    }

    // The one place where a character lands on the screen. cellsWritten counts writes, not
    // distinct cells, so a cell written twice counts twice, while cells changed by erasing are not
    // counted at all; several tests rely on both.
    void place(const Cell& cell) {
        cells_[cursorRow * columns_ + cursorColumn] = cell;
        ++cellsWritten;
        // Autowrap off: the last column is overwritten again and again.
        if (cursorColumn + 1 < columns_) ++cursorColumn;
    }

    // With bce an erased cell takes the pen's colours but not its blink, so a blinking blank can't
    // be made by erasing and has to be written as a character. Without bce it goes back to the
    // default colours, which match no PC attribute.
    Cell erased() const {
        return backgroundColourErase ? Cell{U' ', pen_.foreground, pen_.background, false} : Cell{};
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    Cell pen_;
    std::optional<Cell> lastGlyph_;  // for REP
    int lastGlyphBytes_ = 0;
};

// PC colours 0-15 and the ANSI colours (0-7 normal, 8-15 bright) that show them.
struct ColourCase {
    int pc;
    int ansi;
    const char* name;
};
// The entries stand in the order of pc, so colours[n] is PC colour n; ForegroundSgrCodes indexes
// the names that way.
constexpr ColourCase colours[] = {
    {0, 0, "black"},         {1, 4, "blue"},
    {2, 2, "green"},         {3, 6, "cyan"},
    {4, 1, "red"},           {5, 5, "magenta"},
    {6, 3, "brown"},         {7, 7, "light grey"},
    {8, 8, "dark grey"},     {9, 12, "light blue"},
    {10, 10, "light green"}, {11, 14, "light cyan"},
    {12, 9, "light red"},    {13, 13, "light magenta"},
    {14, 11, "yellow"},      {15, 15, "white"},
};

int ansiFor(int pcColour) {
    for (const auto& c : colours) {
        if (c.pc == pcColour) return c.ansi;
    }
    // Equals neither an ANSI number nor defaultColour, so a colour outside the table can't match a
    // cell by accident.
    return -100;
}

// Fails unless the model terminal shows page 0 of video cell by cell; with a
// left-out row, the rows below it one row higher on the terminal.
void expectShows(const ModelTerminal& screen, const pc::TextVideo& video, const std::string& when,
                 int leftOut = -1) {
    // At most five wrong cells are reported per call, as a slipped cursor can spoil hundreds at
    // once. The failures are not fatal; callers that loop over frames check HasFailure() to stop.
    int mismatches = 0;
    for (int row = 0; row < pc::TextVideo::rows; ++row) {
        if (row == leftOut) continue;
        for (int column = 0; column < pc::TextVideo::columns; ++column) {
            // With row 22 left out, rows 0-21 stay where they are, 23 is looked up on terminal row
            // 22 and 24 on row 23. With the default of -1 no row is skipped or moved.
            const auto& cell = screen.at(leftOut >= 0 && row > leftOut ? row - 1 : row, column);
            const uint8_t ch = video.character(0, row, column);
            const uint8_t attribute = video.attribute(0, row, column);
            // An attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink
            // in bit 7: 9Eh is yellow (ANSI 11) on blue (ANSI 4), blinking.
            const bool same = cell.glyph == pc::cp437ToUnicode(ch) &&
                              cell.foreground == ansiFor(attribute & 0x0F) &&
                              cell.background == ansiFor((attribute >> 4) & 7) &&
                              cell.blink == ((attribute & 0x80) != 0);
            if (!same && ++mismatches <= 5) {
                ADD_FAILURE() << when << ": cell " << row << "," << column << " char " << int(ch)
                              << " attribute " << int(attribute) << " shows U+" << std::hex
                              << uint32_t(cell.glyph) << std::dec << " fg " << cell.foreground
                              << " bg " << cell.background << " blink " << cell.blink;
            }
        }
    }
}

// The same where only background and blink show: blanks' foregrounds aside.
void expectShowsBlanksByBackground(const ModelTerminal& screen, const pc::TextVideo& video) {
    for (int row = 0; row < pc::TextVideo::rows; ++row) {
        for (int column = 0; column < pc::TextVideo::columns; ++column) {
            const auto& cell = screen.at(row, column);
            const uint8_t ch = video.character(0, row, column);
            const uint8_t attribute = video.attribute(0, row, column);
            // Codes 20h and 00h both show as a blank, and a blank has no ink. When the screen was
            // cleared in one background, such cells carry the foreground in use at the clear and
            // not the one in video memory.
            const bool blank = ch == ' ' || ch == 0;
            EXPECT_TRUE(cell.glyph == pc::cp437ToUnicode(ch) &&
                        (blank || cell.foreground == ansiFor(attribute & 0x0F)) &&
                        cell.background == ansiFor((attribute >> 4) & 7) &&
                        cell.blink == ((attribute & 0x80) != 0))
                << "cell " << row << "," << column;
        }
    }
}

TEST(ScreenRendererTest, EveryAttributeShowsInTheAnsiPaletteWithBlink) {
    pc::TextVideo video;
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    // Each attribute in turn on one cell, next to a cell that keeps another,
    // so that colours and blink change both ways as differences.
    video.setCell(0, 3, 11, 'y', 0x9E);
    for (int attribute = 0; attribute < 256; ++attribute) {
        // Counting up by one changes different parts at once: 0Fh to 10h changes both colours, and
        // 7Fh to 80h changes both and turns blink on.
        video.setCell(0, 3, 10, 'x', static_cast<uint8_t>(attribute));
        screen.feed(renderer.frame(video));
        const auto& cell = screen.at(3, 10);
        SCOPED_TRACE("attribute " + std::to_string(attribute));
        EXPECT_EQ(cell.foreground, ansiFor(attribute & 0x0F));
        EXPECT_EQ(cell.background, ansiFor((attribute >> 4) & 7));
        EXPECT_EQ(cell.blink, (attribute & 0x80) != 0);
        EXPECT_EQ(cell.glyph, U'x');
    }
    // Looks at the whole screen, as a pen left wrong by one of the 256 frames could have spoilt
    // the neighbour at column 11.
    expectShows(screen, video, "after all attributes");
}

TEST(ScreenRendererTest, ForegroundSgrCodes) {
    // The codes themselves: 30-37 for the dark colours, 90-97 for the bright ones.
    for (const auto& colour : colours) {
        pc::TextVideo video;
        ScreenRenderer renderer;
        video.setCell(0, 0, 0, 'A', static_cast<uint8_t>(colour.pc));
        const std::string out = renderer.frame(video);
        // ANSI 0-7 map to 30-37 and 8-15 to 90-97: brown, ANSI 3, gives 33, and light blue, ANSI
        // 12, gives 90 + 12 - 8 = 94.
        const int code = colour.ansi < 8 ? 30 + colour.ansi : 90 + colour.ansi - 8;
        // The search string ends in the letter itself, so both colours must come in one sequence
        // directly before it. The 40 is needed although the background is black, because the pen
        // starts in the terminal's default colours, which need not be the palette's black.
        EXPECT_NE(out.find("\x1B[" + std::to_string(code) + ";40mA"), std::string::npos)
            << colour.name << ": " << printable(out.substr(0, 40));
    }
    for (int background = 0; background < 8; ++background) {
        pc::TextVideo video;
        ScreenRenderer renderer;
        // 8Fh is blink with white, to which the background is added: background 1 makes 9Fh and
        // must be sent as 5;97;44, blink first, then foreground, then background.
        video.setCell(0, 0, 0, 'A', static_cast<uint8_t>(background << 4 | 0x8F));
        const std::string out = renderer.frame(video);
        const std::string expected = "\x1B[5;97;" + std::to_string(40 + ansiFor(background)) + "mA";
        EXPECT_NE(out.find(expected), std::string::npos)
            << colours[background].name << ": " << printable(out.substr(0, 40));
    }
}

// The shared forms with the PC's palette, and the cursor colour where asked.
terminal::TerminalOutput pcPaletteOutput(bool cursorColour) {
    terminal::TerminalOutput output;
    // The cursor's colour is in play only when a reset string exists, since a terminal whose
    // colour can't be put back must not have it changed. TheCursorTakesTheForegroundOfItsCell
    // checks both kinds of output.
    if (cursorColour) output.cursorColourReset = "\x1B]112\x07";
    output.usePcPalette();
    return output;
}

TEST(ScreenRendererTest, EveryAttributeShowsInThePcPalette) {
    pc::TextVideo video;
    ScreenRenderer renderer(pcPaletteOutput(false));
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    video.setCell(0, 3, 11, 'y', 0x9E);
    for (int attribute = 0; attribute < 256; ++attribute) {
        video.setCell(0, 3, 10, 'x', static_cast<uint8_t>(attribute));
        // The model adds up 24-bit colours over all feeds, so the count starts afresh to speak for
        // this one frame.
        screen.directColours = 0;
        const std::string out = renderer.frame(video);
        screen.feed(out);
        SCOPED_TRACE("attribute " + std::to_string(attribute) + ": " + printable(out));
        // Bright is its own colour, never bold.
        EXPECT_EQ(out.find("\x1B[1"), std::string::npos);
        EXPECT_EQ(out.find(";1;"), std::string::npos);
        EXPECT_EQ(out.find(";1m"), std::string::npos);
        // Adding one to an attribute always flips its lowest foreground bit, so from the second
        // step on a frame with no 24-bit colour would have drawn the letter in the previous
        // foreground.
        if (attribute > 0) {
            EXPECT_GE(screen.directColours, 1);
        }
    }
    expectShows(screen, video, "after all attributes");
}

// The PC's palette costs the colours' own bytes and nothing more: with each
// 24-bit colour read as the ANSI code it stands in for, the bytes are those
// of the terminal's palette, frame by frame.
TEST(ScreenRendererTest, ThePcPaletteDiffersOnlyInTheColoursCodes) {
    const terminal::TerminalOutput ansi;
    const terminal::TerminalOutput direct = pcPaletteOutput(false);
    std::vector<std::pair<std::string, std::string>> codes;
    // Cuts the leading ESC [ and the closing m from each string, leaving the bare parameters: ESC
    // [ 34 m has five bytes, and two bytes from index 2 give 34. Bare codes are needed because the
    // renderer joins several of them in one sequence.
    for (int c = 0; c < 16; ++c) {
        codes.emplace_back(
            std::string(direct.foreground[c]).substr(2, direct.foreground[c].size() - 3),
            ansi.foreground[c].substr(2, ansi.foreground[c].size() - 3));
        if (c < 8) {
            codes.emplace_back(direct.background[c].substr(2, direct.background[c].size() - 3),
                               ansi.background[c].substr(2, ansi.background[c].size() - 3));
        }
    }
    // Longest first, so that no code is read as the start of another.
    std::sort(codes.begin(), codes.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Searching again from the replaced place ends, because the two-digit ANSI code put there
    // can't contain the longer 24-bit form.
    const auto asAnsi = [&](std::string bytes) {
        for (const auto& [from, to] : codes) {
            for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
                bytes.replace(at, from.size(), to);
        }
        return bytes;
    };
    std::mt19937 random(777);
    pc::TextVideo video;
    ScreenRenderer withAnsi(ansi);
    ScreenRenderer withDirect(direct);
    std::size_t ansiBytes = 0, directBytes = 0;
    for (int frame = 0; frame < 100; ++frame) {
        // The first frame fills the screen with random cells; later ones change up to 39, so the
        // comparison covers the full drawing and the differences.
        const int changes = frame == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            video.setCell(0, static_cast<int>(random() % 25), static_cast<int>(random() % 80),
                          static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random()));
        }
        video.cursor[0] = {static_cast<uint8_t>(random() % 25),
                           static_cast<uint8_t>(random() % 80)};
        const std::string a = withAnsi.frame(video);
        const std::string d = withDirect.frame(video);
        ansiBytes += a.size();
        directBytes += d.size();
        // The bytes must agree in every frame, so the greater length of the 24-bit codes may not
        // sway the choice between rewriting cells and moving over them, or the order of the
        // changes.
        ASSERT_EQ(printable(asAnsi(d)), printable(a)) << "frame " << frame;
    }
    // Guards against a test that proves nothing: if the PC's palette had sent plain ANSI codes,
    // every frame above would agree as well.
    EXPECT_GT(directBytes, ansiBytes);
}

// The PC draws its cursor in the foreground colour of its cell: so does the
// terminal, where it lets the cursor's colour be set, while the PC's palette
// is in use; leaving puts the terminal's own colour back.
TEST(ScreenRendererTest, TheCursorTakesTheForegroundOfItsCell) {
    pc::TextVideo video;
    video.setCell(0, 4, 24, 'T', 0x71);  // the edit field: blue on light grey
    video.setCell(0, 4, 25, ' ', 0x71);
    video.setCell(0, 9, 5, 'x', 0x1E);  // yellow on blue
    video.cursorShape = 0x0607;
    video.cursor[0] = {4, 24};
    ScreenRenderer renderer(pcPaletteOutput(true));
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    EXPECT_EQ(screen.cursorColour, "#0000aa");
    // The new cell has the same attribute 71h, so its foreground is still blue and the cursor's
    // colour must not be sent a second time.
    video.cursor[0] = {4, 25};
    const std::string along = renderer.frame(video);
    EXPECT_EQ(along.find("\x1B]"), std::string::npos) << "same colour: " << printable(along);
    screen.feed(along);
    video.cursor[0] = {9, 5};
    screen.feed(renderer.frame(video));
    EXPECT_EQ(screen.cursorColour, "#ffff55");
    screen.feed(renderer.leaveSequence());
    EXPECT_EQ(screen.cursorColour, "");
    // The full form must carry the reset even though leaveSequence() has been taken already, as it
    // can't depend on what the renderer believes the terminal to show.
    EXPECT_NE(renderer.fullLeaveSequence().find("\x1B]112\x07"), std::string::npos);

    // The terminal's own palette, or a terminal that cannot: the cursor's colour is left alone.
    for (const auto& output : {terminal::TerminalOutput{}, pcPaletteOutput(false)}) {
        ScreenRenderer other(output);
        const std::string out = other.frame(video) + other.leaveSequence();
        EXPECT_EQ(out.find("\x1B]"), std::string::npos) << printable(out);
        EXPECT_EQ(other.fullLeaveSequence().find("\x1B]"), std::string::npos);
    }
}

TEST(ScreenRendererTest, FirstFrameClearsAndDrawsEveryCell) {
    pc::TextVideo video;
    // The bottom right cell is the one whose writing could scroll a terminal with autowrap on;
    // here it has to be drawn like any other.
    video.setCell(0, 24, 79, 'Z', 0x1F);
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    screen.poison();
    const std::string out = renderer.frame(video);
    screen.feed(out);
    // The clear leaves default colours, which match no video cell, so each of the 2000 cells has
    // to be written. Together with the comparison below, the exact count means that none is
    // written twice.
    EXPECT_EQ(screen.cellsWritten, 80 * 25);
    // The order matters: the cursor is hidden before anything moves, and the attributes are reset
    // before the clear, as a terminal with bce would otherwise fill the screen with whatever
    // background was in use.
    EXPECT_EQ(out.find("\x1B[?25l\x1B[0m\x1B[H\x1B[2J"), 0u) << printable(out.substr(0, 30));
    expectShows(screen, video, "first frame");
}

// After a first frame of blanks in 07h with the underline cursor at the top
// left, a few changes: the terminal then shows page 0 and the cursor, in no
// more bytes than the shortest of the equally short ways (a move right by a
// count or to a column, say) takes. A bound of none is nothing sent.
struct DiffCase {
    const char* name;
    void (*change)(pc::TextVideo&);
    // Inclusive upper bound in bytes, with the cursor's way back to its place counted in.
    std::size_t mostBytes;
};
// The bounds add up the shortest bytes. For one cell, ESC [ 5 C is four, the letter one and the CR
// that takes the cursor home one: 6. The change of colour alone is 4 for the move, 5 for ESC [ 31
// m, the blank and the CR: 11. Blink needs ESC [ 5 m, one byte less: 10.
const DiffCase diffCases[] = {
    {"nothing changed", [](pc::TextVideo&) {}, 0},
    // CSI 5 C A CR
    {"one cell", [](pc::TextVideo& v) { v.setCell(0, 0, 5, 'A', 0x07); }, 6},
    {"two adjacent cells",
     [](pc::TextVideo& v) {
         v.setCell(0, 0, 5, 'A', 0x07);
         v.setCell(0, 0, 6, 'B', 0x07);
     },
     7},
    // CSI 5 C A CSI 19 C B CR
    {"two cells apart on a row",
     [](pc::TextVideo& v) {
         // After the A the cursor stands in column 6, so the second move is 25 - 6 = 19 columns
         // and takes five bytes: 4 + 1 + 5 + 1 + 1 = 12.
         v.setCell(0, 0, 5, 'A', 0x07);
         v.setCell(0, 0, 25, 'B', 0x07);
     },
     12},
    // CSI 5 C A space B CR: a move over the space would take two bytes more.
    {"two cells close on a row: the cell between is rewritten, not passed",
     [](pc::TextVideo& v) {
         v.setCell(0, 0, 5, 'A', 0x07);
         v.setCell(0, 0, 7, 'B', 0x07);
     },
     8},
    {"a pair of equal cells among others",
     [](pc::TextVideo& v) { v.setCells(0, 0, 5, "xAAy", 0x07); }, 9},
    // CSI 5 C CSI 44 m space space CR
    {"a pair of blanks in another colour",
     [](pc::TextVideo& v) { v.fillCells(0, 0, 5, 2, ' ', 0x17); }, 12},
    // LF LF A CSI 10;41 H B CSI H
    {"cells on two rows",
     [](pc::TextVideo& v) {
         // Two line feeds reach row 2 in column 0, as LF keeps the column. With the letter that is
         // 3 bytes, then 8 for the address 10;41, 1 for the second letter and 3 for the way home:
         // 15.
         v.setCell(0, 2, 0, 'A', 0x07);
         v.setCell(0, 9, 40, 'B', 0x07);
     },
     15},
    {"colour only", [](pc::TextVideo& v) { v.setCell(0, 0, 5, ' ', 0x04); }, 11},
    {"blink only", [](pc::TextVideo& v) { v.setCell(0, 0, 5, ' ', 0x87); }, 10},
    {"cursor moved",
     [](pc::TextVideo& v) {
         // Row and column both change, and the address ESC [ 4;11 H has seven bytes.
         v.cursor[0] = {3, 10};
     },
     7},
    {"cursor moved along its row",
     [](pc::TextVideo& v) {
         // Ten columns to the right along the same row: ESC [ 10 C has five bytes.
         v.cursor[0] = {0, 10};
     },
     5},
    {"other pages", [](pc::TextVideo& v) { v.setCell(1, 0, 0, 'A', 0x4F); }, 0},
};

class ScreenRendererDiffTest : public testing::TestWithParam<DiffCase> {};

// The first frame is fed to the model so that it and the renderer agree on what is shown; the
// second frame must then hold the change alone. The size is checked before the screen, and the
// last call shows that the renderer has taken the change over as its new base.
TEST_P(ScreenRendererDiffTest, SendsOnlyWhatChanged) {
    pc::TextVideo video;
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    GetParam().change(video);
    const std::string out = renderer.frame(video);
    EXPECT_LE(out.size(), GetParam().mostBytes) << printable(out);
    screen.feed(out);
    expectShows(screen, video, GetParam().name);
    EXPECT_EQ(screen.cursorRow, video.cursor[0].row) << printable(out);
    EXPECT_EQ(screen.cursorColumn, video.cursor[0].column) << printable(out);
    EXPECT_EQ(renderer.frame(video), "") << "a second frame with no change sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenRendererDiffTest, testing::ValuesIn(diffCases),
                         testing_support::nameOfCase);

TEST(ScreenRendererTest, RandomChangesKeepTheTerminalInStep) {
    // The fixed seed gives the same frames on each run of a build, so the frame number in a
    // failure message is enough to find the change behind it.
    std::mt19937 random(12345);
    pc::TextVideo video;
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    for (int frame = 0; frame < 200; ++frame) {
        const int changes = frame == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            const int row = static_cast<int>(random() % 25);
            const int column = static_cast<int>(random() % 80);
            // Few attributes, so runs of equal colours occur as on real screens.
            const uint8_t attributes[] = {0x07, 0x1F, 0x70, 0x8C, 0x4E};
            video.setCell(0, row, column, static_cast<uint8_t>(random() % 256),
                          attributes[random() % 5]);
        }
        video.cursor[0] = {static_cast<uint8_t>(random() % 25),
                           static_cast<uint8_t>(random() % 80)};
        screen.feed(renderer.frame(video));
        expectShows(screen, video, "frame " + std::to_string(frame));
        // Stops at the first bad frame. The screen would stay out of step from there on, and later
        // frames would bury the cause under their own failures.
        ASSERT_FALSE(HasFailure());
    }
}

TEST(ScreenRendererTest, ControlCodesInVideoMemoryGoOutAsGlyphs) {
    pc::TextVideo video;
    for (int code = 0; code < 0x20; ++code)
        video.setCell(0, 0, code, static_cast<uint8_t>(code), 7);
    video.setCell(0, 0, 0x20, 0x7F, 7);
    video.setCell(0, 0, 0x21, 0xFF, 7);
    // These four cells hold the bytes of ESC [ 2 J. Sent as they are they would clear the
    // terminal; the 1Bh has to go out as a left arrow, with the other three as plain text after
    // it.
    video.setCell(0, 1, 0, 0x1B, 7);
    video.setCell(0, 1, 1, '[', 7);
    video.setCell(0, 1, 2, '2', 7);
    video.setCell(0, 1, 3, 'J', 7);
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    const std::string out = renderer.frame(video);
    screen.feed(out);  // fails on any raw control byte
    struct GlyphCase {
        int row, column;
        char32_t glyph;
    };
    // The expected glyphs are spelt out rather than taken from cp437ToUnicode(), so a wrong entry
    // there for one of these codes would be noticed.
    const GlyphCase glyphs[] = {
        {0, 0x00, U' '},      {0, 0x01, U'\u263A'}, {0, 0x02, U'\u263B'}, {0, 0x07, U'\u2022'},
        {0, 0x08, U'\u25D8'}, {0, 0x09, U'\u25CB'}, {0, 0x0A, U'\u25D9'}, {0, 0x0D, U'\u266A'},
        {0, 0x1A, U'\u2192'}, {0, 0x1B, U'\u2190'}, {0, 0x1F, U'\u25BC'}, {0, 0x20, U'\u2302'},
        {0, 0x21, U'\u00A0'}, {1, 0, U'\u2190'},    {1, 1, U'['},
    };
    for (const auto& g : glyphs) {
        EXPECT_EQ(screen.at(g.row, g.column).glyph, g.glyph) << "cell " << g.row << "," << g.column;
    }
    // No sequence was smuggled in by the file's bytes: the only erase is the renderer's own.
    EXPECT_EQ(out.find("\x1B[2J"), out.rfind("\x1B[2J"));
}

TEST(ScreenRendererTest, AllCodesShowTheirCp437Glyph) {
    pc::TextVideo video;
    for (int code = 0; code < 256; ++code) {
        // The 256 codes fill rows 0 to 2 and the first 16 columns of row 3: code 255 lands on row
        // 3, column 15.
        video.setCell(0, code / 80, code % 80, static_cast<uint8_t>(code), 0x07);
    }
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    expectShows(screen, video, "all codes");
}

struct CursorCase {
    const char* name;
    uint16_t shape;
    uint8_t row, column;
    bool visible;
    // Sent as CSI n SP q, where 1 is a blinking block and 3 a blinking underline. The 0 of the
    // hidden cases is not compared.
    int style;  // DECSCUSR
};
const CursorCase cursorCases[] = {
    {"underline 0607h", 0x0607, 5, 7, true, 3},
    {"underline 0707h", 0x0707, 5, 7, true, 3},
    {"monochrome underline 0C0Dh", 0x0C0D, 0, 0, true, 3},
    {"half block 0407h", 0x0407, 5, 7, true, 1},
    {"full block 0007h", 0x0007, 24, 79, true, 1},
    {"hidden 2000h", 0x2000, 5, 7, false, 0},
    {"hidden 1600h", 0x1600, 5, 7, false, 0},
    {"start below end 0706h", 0x0706, 5, 7, false, 0},
    {"bit 5 with a visible shape 2607h", 0x2607, 5, 7, false, 0},
    {"off the screen", 0x0607, 25, 0, false, 0},
};

class ScreenRendererCursorTest : public testing::TestWithParam<CursorCase> {};

TEST_P(ScreenRendererCursorTest, ShapeAndPosition) {
    const auto& c = GetParam();
    pc::TextVideo video;
    ScreenRenderer renderer;
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    video.cursorShape = c.shape;
    video.cursor[0] = {c.row, c.column};
    screen.feed(renderer.frame(video));
    EXPECT_EQ(screen.cursorVisible, c.visible);
    // For a hidden cursor neither shape nor place is checked, since nobody can see them and the
    // renderer may leave them as they were.
    if (c.visible) {
        EXPECT_EQ(screen.cursorStyle, c.style);
        EXPECT_EQ(screen.cursorRow, c.row);
        EXPECT_EQ(screen.cursorColumn, c.column);
    }
    EXPECT_EQ(printable(renderer.frame(video)), "") << "an unchanged cursor sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenRendererCursorTest, testing::ValuesIn(cursorCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(ScreenRendererTest, CursorChangesSendOnlyTheChange) {
    pc::TextVideo video;
    // The cursor stays here through all the steps, so no move mixes with the bytes of the shape.
    video.cursor[0] = {2, 3};
    ScreenRenderer renderer;
    renderer.frame(video);
    struct Step {
        uint16_t shape;
        const char* expected;
    };
    // The steps build on one another and can't be reordered: the repeated 2000h sends nothing
    // because the cursor is hidden already, and the last step sends no style because hiding left
    // the underline of the second step in force.
    const Step steps[] = {
        {0x0407, "\x1B[1 q"},                          // overwrite to insert look
        {0x0607, "\x1B[3 q"},                          // and back
        {0x2000, "\x1B[?25l"},                         // hidden
        {0x2000, ""},          {0x0607, "\x1B[?25h"},  // shown again in the style it had
    };
    for (const auto& step : steps) {
        video.cursorShape = step.shape;
        EXPECT_EQ(printable(renderer.frame(video)), printable(step.expected))
            << "shape " << std::hex << step.shape;
    }
}

TEST(ScreenRendererTest, TooSmallShowsANoticeUntilLargeEnough) {
    pc::TextVideo video;
    video.setCell(0, 0, 0, 'A', 0x1E);
    ScreenRenderer renderer;
    renderer.frame(video);

    // No smallest view is set in this test, so a window too small for the screen gets the notice
    // and not a part of the screen.
    renderer.resize({70, 20});
    ModelTerminal small(70, 20);
    small.poison();
    small.feed(renderer.frame(video));
    std::string shown;
    for (int row = 0; row < 20; ++row) shown += small.rowText(row) + "\n";
    EXPECT_NE(shown.find("hofedit needs at least 80 \u00D7 25;"), std::string::npos) << shown;
    EXPECT_NE(shown.find("this window is 70 \u00D7 20."), std::string::npos) << shown;
    EXPECT_FALSE(small.cursorVisible);
    // The notice is cleared to the terminal's own colours and doesn't start in the corner, so the
    // poisoned top left cell must have become a default blank.
    EXPECT_EQ(small.at(0, 0).background, ModelTerminal::defaultColour);
    EXPECT_EQ(small.at(0, 0).glyph, U' ');

    // The program goes on drawing; nothing is sent until the terminal is large enough.
    video.setCell(0, 1, 1, 'B', 0x2F);
    video.cursorShape = 0x0007;
    EXPECT_EQ(printable(renderer.frame(video)), "");

    // What was drawn while the notice stood, the B on row 1 and the block cursor, was never sent.
    // It must come with the full redraw that the new size brings, here on a fresh model full of
    // poison.
    renderer.resize({80, 25});
    ModelTerminal large(80, 25);
    large.poison();
    large.feed(renderer.frame(video));
    expectShows(large, video, "back to 80 x 25");
    EXPECT_TRUE(large.cursorVisible);
    EXPECT_EQ(large.cursorStyle, 1);
}

// Row 23 (index 22) is left out on a terminal one row short, while nothing
// shows on it.
constexpr int leftOutRow = 22;

TEST(ScreenRendererTest, OneRowShortShowsAllButABlankRow23) {
    std::mt19937 random(4242);
    pc::TextVideo video;
    video.cursorShape = 0x0607;
    ScreenRenderer renderer;
    renderer.resize({80, 24});
    ModelTerminal screen(80, 24);
    screen.poison();
    for (int frame = 0; frame < 150; ++frame) {
        const int changes = frame == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            int row = static_cast<int>(random() % 24);
            // Draws from 24 rows and steps over the one left out: 0-21 stay, and 22 and 23 become
            // 23 and 24. A visible character on row 22 would bring up the notice instead of the
            // screen.
            if (row >= leftOutRow) ++row;
            const uint8_t attributes[] = {0x07, 0x1F, 0x70, 0x8C, 0x4E};
            video.setCell(0, row, static_cast<int>(random() % 80),
                          static_cast<uint8_t>(random() % 256), attributes[random() % 5]);
        }
        // Blanks of any colour count as nothing shown.
        video.setCell(0, leftOutRow, static_cast<int>(random() % 80), ' ', 0x4E);
        int cursorRow = static_cast<int>(random() % 24);
        if (cursorRow >= leftOutRow) ++cursorRow;
        video.cursor[0] = {static_cast<uint8_t>(cursorRow), static_cast<uint8_t>(random() % 80)};
        ASSERT_FALSE(renderer.showsNotice(video));
        screen.feed(renderer.frame(video));
        expectShows(screen, video, "frame " + std::to_string(frame), leftOutRow);
        // The rows below the one left out sit one higher on the terminal, so a cursor on video row
        // 24 is expected on terminal row 23. Rows above are the same in both.
        ASSERT_EQ(screen.cursorRow, cursorRow > leftOutRow ? cursorRow - 1 : cursorRow);
        ASSERT_EQ(screen.cursorColumn, video.cursor[0].column);
        ASSERT_FALSE(HasFailure());
    }
}

// On a terminal that scrolls when its last cell is written, that cell is
// never written, whole screen or one row short.
TEST(ScreenRendererTest, WhereTheLastCellScrollsItIsNeverWritten) {
    for (const TerminalSize size : {TerminalSize{80, 25}, TerminalSize{80, 24}}) {
        terminal::TerminalOutput output;
        // Without the strings that turn autowrap off and on, a character in the last cell may
        // scroll the whole screen, which is what lastCellScrolls tells the renderer.
        output.autowrapOff.clear();
        output.autowrapOn.clear();
        output.lastCellScrolls = true;
        ScreenRenderer renderer(output);
        renderer.resize(size);
        pc::TextVideo video;
        ModelTerminal screen(size.columns, size.rows);
        screen.feed(renderer.frame(video));
        video.setCell(0, 24, 78, 'Y', 0x1F);
        video.setCell(0, 24, 79, 'Z', 0x4E);
        screen.feed(renderer.frame(video));
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        // Video row 24 is the terminal's last row in both sizes: row 24 of 25, or row 23 of 24
        // with one row left out. The cell beside the corner must still be drawn. The model doesn't
        // scroll, so the corner is judged by the Z that must not appear there.
        EXPECT_EQ(screen.at(size.rows - 1, 78).glyph, U'Y');
        EXPECT_NE(screen.at(size.rows - 1, 79).glyph, U'Z');
    }
}

// Whether the notice stands in for the screen, by size and by what row 23 holds.
struct LayoutCase {
    const char* name;
    TerminalSize size;
    void (*change)(pc::TextVideo&);
    bool notice;
};
const LayoutCase layoutCases[] = {
    {"80 x 24, row 23 blank", {80, 24}, [](pc::TextVideo&) {}, false},
    {"132 x 24, row 23 blank", {132, 24}, [](pc::TextVideo&) {}, false},
    {"80 x 24, a character on row 23",
     {80, 24},
     [](pc::TextVideo& v) { v.setCell(0, leftOutRow, 79, '.', 0x07); },
     true},
    {"80 x 24, a line-drawing character on row 23",
     {80, 24},
     [](pc::TextVideo& v) { v.setCell(0, leftOutRow, 0, 0xC4, 0x07); },
     true},
    {"80 x 24, the cursor on row 23",
     {80, 24},
     [](pc::TextVideo& v) {
         v.cursor[0] = {leftOutRow, 10};
     },
     true},
    {"80 x 24, a hidden cursor on row 23",
     {80, 24},
     [](pc::TextVideo& v) {
         // Shape 2000h hides the cursor, so leaving the row out loses nothing and the screen can
         // stay. With the cursor visible, as in the case before, the same place brings the notice.
         v.cursor[0] = {leftOutRow, 10};
         v.cursorShape = 0x2000;
     },
     false},
    {"80 x 23", {80, 23}, [](pc::TextVideo&) {}, true},
    {"79 x 24", {79, 24}, [](pc::TextVideo&) {}, true},
    {"80 x 25, a character on row 23",
     {80, 25},
     [](pc::TextVideo& v) { v.setCell(0, leftOutRow, 0, 'x', 0x07); },
     false},
};

class ScreenRendererLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenRendererLayoutTest, TheNoticeShowsOnlyWhereSomethingWouldBeHidden) {
    const auto& c = GetParam();
    pc::TextVideo video;
    video.cursorShape = 0x0607;
    // Marks the last row of the screen, so that finding it on the terminal tells the screen from
    // the notice.
    for (int column = 0; column < 80; ++column) video.setCell(0, 24, column, 'F', 0x1E);
    c.change(video);
    ScreenRenderer renderer;
    renderer.resize(c.size);
    EXPECT_EQ(renderer.showsNotice(video), c.notice);
    ModelTerminal screen(c.size.columns, c.size.rows);
    screen.feed(renderer.frame(video));
    // The footer, video row 24, is expected on the terminal's last row, or on row 24 where the
    // window is taller: row 23 for 80 x 24, row 24 for 80 x 25.
    const bool footerShown = screen.rowText(std::min(c.size.rows, 25) - 1).starts_with("FFFF");
    EXPECT_EQ(footerShown, !c.notice && c.size.rows >= 24) << screen.rowText(c.size.rows - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenRendererLayoutTest, testing::ValuesIn(layoutCases),
                         testing_support::nameOfCase);

// Something written on row 23 brings the notice; cleared again, the screen
// comes back whole, in its one-row-short form.
TEST(ScreenRendererTest, OneRowShortSwitchesBetweenScreenAndNotice) {
    pc::TextVideo video;
    for (int column = 0; column < 80; ++column) {
        video.setCell(0, 21, column, 'a', 0x1F);
        video.setCell(0, 23, column, 'b', 0x70);
        video.setCell(0, 24, column, 'c', 0x4E);
    }
    ScreenRenderer renderer;
    renderer.resize({80, 24});
    ModelTerminal screen(80, 24);
    screen.feed(renderer.frame(video));
    expectShows(screen, video, "one row short", leftOutRow);

    // A single visible character on the row is enough, as the short form would hide it.
    video.setCell(0, leftOutRow, 40, '!', 0x0C);
    screen.feed(renderer.frame(video));
    std::string shown;
    for (int row = 0; row < 24; ++row) shown += screen.rowText(row) + "\n";
    EXPECT_NE(shown.find("this window is 80 \u00D7 24."), std::string::npos) << shown;
    EXPECT_NE(shown.find("or press Esc to leave hofedit"), std::string::npos) << shown;

    video.setCell(0, leftOutRow, 40, ' ', 0x07);
    video.setCell(0, 24, 0, 'C', 0x4E);
    // The notice has overwritten the terminal, so the way back must draw every cell again and not
    // just the changed C. Poisoning exposes any cell the renderer takes as still standing.
    screen.poison();
    screen.feed(renderer.frame(video));
    expectShows(screen, video, "row 23 blank again", leftOutRow);
}

// A window smaller than the PC's screen, down to the smallest view, shows the
// part CroppedView gives, cell for cell and cursor too, as the program draws
// and the cursor moves; it is never written past its edges (nothing scrolls
// or wraps). Grown again, it shows the whole screen at once.
TEST(ScreenRendererTest, ASmallerWindowShowsThePartThatHoldsTheCursor) {
    for (const TerminalSize size :
         {TerminalSize{71, 22}, TerminalSize{44, 3}, TerminalSize{79, 25}, TerminalSize{100, 20}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        std::mt19937 random(77);
        pc::TextVideo video;
        ScreenRenderer renderer;
        // Allows the renderer to show a part of the screen down to 44 x 3, a size the second case
        // meets exactly; without this call these windows would get the notice.
        renderer.setSmallestView({44, 3});
        renderer.resize(size);
        ModelTerminal screen(size.columns, size.rows);
        screen.poison();
        // Lives outside the loop and is followed once for each frame() call, so it sees the same
        // run of cursor places and sizes as the renderer does. Creating it anew in each frame
        // would lose whatever the view keeps from the frame before.
        terminal::CroppedView expected;
        const int rows = std::min(size.rows, 25);
        const int columns = std::min(size.columns, 80);
        for (int frame = 0; frame < 120; ++frame) {
            const int changes = frame == 0 ? 2000 : static_cast<int>(random() % 40);
            for (int i = 0; i < changes; ++i) {
                const uint8_t attributes[] = {0x07, 0x1F, 0x70, 0x8C, 0x4E};
                const uint8_t characters[] = {' ', 'x', 0xCD, 0x00, 'Q'};
                video.setCell(0, static_cast<int>(random() % 25), static_cast<int>(random() % 80),
                              characters[random() % 5], attributes[random() % 5]);
            }
            // Now and then the cursor hides (the view goes to the top left) or jumps.
            video.cursorShape = frame % 17 == 5 ? pc::TextVideo::hiddenCursor : 0x0607;
            if (frame % 9 == 0) {
                video.cursor[0] = {static_cast<uint8_t>(random() % 25),
                                   static_cast<uint8_t>(random() % 80)};
            } else {
                auto& cursor = video.cursor[0];
                // Steps the cursor by -1, 0 or +1 with wrapping: adding 79 and taking the rest by
                // 80 is a step back, so column 10 becomes 9, 10 or 11 and column 0 may become 79.
                // Small steps test that the view follows, the jumps every ninth frame that it can
                // move far.
                cursor.column = static_cast<uint8_t>((cursor.column + random() % 3 + 79) % 80);
            }
            ASSERT_FALSE(renderer.showsNotice(video));
            screen.feed(renderer.frame(video));
            const pc::TextVideo& view = expected.follow(video, size.columns, size.rows);
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const auto& cell = screen.at(row, column);
                    const uint8_t ch = view.character(0, row, column);
                    const uint8_t attribute = view.attribute(0, row, column);
                    ASSERT_TRUE(cell.glyph == pc::cp437ToUnicode(ch) &&
                                cell.foreground == ansiFor(attribute & 0x0F) &&
                                cell.background == ansiFor((attribute >> 4) & 7) &&
                                cell.blink == ((attribute & 0x80) != 0))
                        << "frame " << frame << ", cell " << row << "," << column;
                }
            }
            // The cursor is compared with the view's and not with page 0's, as its place on the
            // terminal is counted from the view's top left corner.
            ASSERT_EQ(screen.cursorVisible, view.cursorVisible()) << "frame " << frame;
            if (view.cursorVisible()) {
                ASSERT_EQ(screen.cursorRow, view.cursor[0].row) << "frame " << frame;
                ASSERT_EQ(screen.cursorColumn, view.cursor[0].column) << "frame " << frame;
                // Inside the marked edges, the cursor's cell is page 0's.
                ASSERT_EQ(view.attribute(0, view.cursor[0].row, view.cursor[0].column),
                          video.attribute(0, video.cursor[0].row, video.cursor[0].column));
            }
        }
        renderer.resize({80, 25});
        ModelTerminal large(80, 25);
        large.poison();
        // The large model is new and poisoned, so cells that were outside the small window until
        // now have to be sent along with the rest.
        large.feed(renderer.frame(video));
        expectShows(large, video, "grown to 80 x 25");
    }
}

// One row short with something on row 23, where the screen cannot fold, the
// window shows the part that holds the cursor rather than the notice: here
// the rows from 2 on, the cursor on the last.
TEST(ScreenRendererTest, OneRowShortWithRow23InUseShowsThePartThatHoldsTheCursor) {
    pc::TextVideo video;
    for (int column = 0; column < 80; ++column) {
        video.setCell(0, 1, column, 'a', 0x1F);
        video.setCell(0, leftOutRow, column, 'b', 0x1F);
        video.setCell(0, 24, column, 'c', 0x1F);
    }
    video.cursorShape = 0x0607;
    video.cursor[0] = {24, 10};
    ScreenRenderer renderer;
    renderer.setSmallestView({44, 3});
    renderer.resize({80, 24});
    EXPECT_FALSE(renderer.showsNotice(video));
    ModelTerminal screen(80, 24);
    screen.feed(renderer.frame(video));
    // With 24 of the 25 rows in view and the cursor on the last, video row 1 comes first on the
    // terminal. Each row is therefore found one higher: 1 on 0, 22 on 21 and 24 on 23.
    EXPECT_EQ(screen.rowText(0), std::string(80, 'a'));
    EXPECT_EQ(screen.rowText(21), std::string(80, 'b'));
    EXPECT_EQ(screen.rowText(23), std::string(80, 'c'));
    EXPECT_EQ(screen.at(0, 0).background, ansiFor(7));   // the cut top edge, marked
    EXPECT_EQ(screen.at(23, 0).background, ansiFor(1));  // the screen's own last row
    EXPECT_EQ(screen.cursorRow, 23);
    EXPECT_EQ(screen.cursorColumn, 10);
}

// Below the smallest view the notice shows, and says that Esc leaves.
TEST(ScreenRendererTest, BelowTheSmallestViewTheNoticeSaysEscLeaves) {
    // One column below the smallest width, then one row below the smallest height: falling short
    // in either direction is enough for the notice, however large the other is.
    for (const TerminalSize size : {TerminalSize{43, 25}, TerminalSize{80, 2}}) {
        pc::TextVideo video;
        ScreenRenderer renderer;
        renderer.setSmallestView({44, 3});
        renderer.resize(size);
        EXPECT_TRUE(renderer.showsNotice(video));
        ModelTerminal screen(size.columns, size.rows);
        screen.feed(renderer.frame(video));
        std::string shown;
        for (int row = 0; row < size.rows; ++row) shown += screen.rowText(row) + "\n";
        EXPECT_NE(shown.find("Esc"), std::string::npos) << shown;
        EXPECT_NE(shown.find("hofedit"), std::string::npos) << shown;
    }
}

TEST(ScreenRendererTest, NoticeWrapsOnANarrowTerminal) {
    // Where the whole notice does not fit, a briefer one; each says how to leave.
    const std::pair<TerminalSize, int> cases[] = {
        {{20, 3}, 2}, {{20, 6}, 1}, {{20, 12}, 0}, {{33, 24}, 0}, {{79, 25}, 0}, {{200, 10}, 0},
    };
    for (const auto& [size, brevity] : cases) {
        pc::TextVideo video;
        ScreenRenderer renderer;
        renderer.resize(size);
        ASSERT_TRUE(renderer.tooSmall());
        ModelTerminal screen(size.columns, size.rows);
        screen.feed(renderer.frame(video));
        // Collects the shown text without its padding, the lines joined by single spaces. The
        // notice's own line breaks are turned into spaces below as well, so the comparison depends
        // on the words and their order and not on where a line was wrapped or centred.
        std::string words;
        for (int row = 0; row < size.rows; ++row) {
            std::string line = screen.rowText(row);
            const auto first = line.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            line = line.substr(first, line.find_last_not_of(' ') - first + 1);
            words += (words.empty() ? "" : " ") + line;
        }
        // A higher brevity is a shorter text: 0 is the whole notice and 2 the briefest, which is
        // all that fits in 20 x 3.
        std::string notice = ScreenRenderer::tooSmallNotice(size, {80, 25}, brevity);
        EXPECT_NE(notice.find("Esc"), std::string::npos) << notice;
        std::replace(notice.begin(), notice.end(), '\n', ' ');
        EXPECT_EQ(words, notice) << size.columns << " x " << size.rows;
    }
}

TEST(ScreenRendererTest, LargerTerminalKeepsTheRestBlankInDefaultColours) {
    pc::TextVideo video;
    for (int row = 0; row < 25; ++row) {
        // Every cell is a solid block in yellow on red, so the pen ends in strong colours and any
        // of them leaking into the margin by erasing or writing would be seen.
        for (int column = 0; column < 80; ++column) video.setCell(0, row, column, 0xDB, 0x4E);
    }
    ScreenRenderer renderer;
    renderer.resize({100, 30});
    ModelTerminal screen(100, 30);
    screen.poison();
    screen.feed(renderer.frame(video));
    expectShows(screen, video, "100 x 30");
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 100; ++column) {
            if (row < 25 && column < 80) continue;
            const auto& cell = screen.at(row, column);
            ASSERT_TRUE(cell.glyph == U' ' && cell.foreground == ModelTerminal::defaultColour &&
                        cell.background == ModelTerminal::defaultColour && !cell.blink)
                << "cell " << row << "," << column;
        }
    }
}

// Where erasing takes the current background, the first frame clears the
// screen in the background most blanks have and draws no blank of it, whatever
// its foreground; a larger window keeps the default colours outside.
struct ClearCase {
    const char* name;
    TerminalSize size;
    bool backgroundColourErase;
    void (*draw)(pc::TextVideo&);
    // The full first line of the clear is compared, so an empty string means that the clear
    // follows the reset directly, in the default colours.
    const char* clearedIn;  // the SGR before the clear; "" for none
    int cellsWritten;
};
// Most of the blanks have a blue background, which makes blue the colour to clear in. Row 3
// differs only in its foreground, which a blank doesn't show, so it needs no drawing after the
// clear.
void browseLike(pc::TextVideo& video) {
    for (int row = 0; row < 25; ++row) video.fillCells(0, row, 0, 80, ' ', 0x17);
    video.fillCells(0, 3, 0, 80, ' ', 0x1E);  // blanks of another foreground
    video.setCells(0, 4, 4, "Pilot", 0x17);
    video.fillCells(0, 24, 0, 80, ' ', 0x70);  // a bar in another background
    video.setCell(0, 10, 10, ' ', 0x97);       // a blinking blank
}
// After a blue clear there remain the 5 letters of Pilot, the 80 cells of the grey bar and the one
// blinking blank, which erasing can't make: 86 writes. Without bce, or with no blank at all,
// clearing saves nothing and all 2000 cells are written.
const ClearCase clearCases[] = {
    {"bce", {80, 25}, true, browseLike, "\x1B[37;44m", 5 + 80 + 1},
    {"bce in a larger window", {100, 30}, true, browseLike, "\x1B[37;44m", 5 + 80 + 1},
    {"no bce", {80, 25}, false, browseLike, "", 80 * 25},
    {"bce, no blanks",
     {80, 25},
     true,
     [](pc::TextVideo& v) {
         for (int row = 0; row < 25; ++row) v.fillCells(0, row, 0, 80, 'x', 0x17);
     },
     "",
     80 * 25},
};

class ScreenRendererClearTest : public testing::TestWithParam<ClearCase> {};

TEST_P(ScreenRendererClearTest, FirstFrameClearsInTheBlanksBackground) {
    const auto& c = GetParam();
    terminal::TerminalOutput output;
    output.backgroundColourErase = c.backgroundColourErase;
    ScreenRenderer renderer(output);
    renderer.resize(c.size);
    pc::TextVideo video;
    c.draw(video);
    ModelTerminal screen(c.size.columns, c.size.rows);
    screen.backgroundColourErase = c.backgroundColourErase;
    screen.poison();
    const std::string out = renderer.frame(video);
    screen.feed(out);
    // Erased cells are not counted, so in the 100 x 30 window the same 86 means that the margin
    // must get its default colours back by erasing and not by writing blanks.
    EXPECT_EQ(screen.cellsWritten, c.cellsWritten) << printable(out);
    const std::string clear = "\x1B[0m" + std::string(c.clearedIn) + "\x1B[H\x1B[2J";
    EXPECT_NE(out.find(clear), std::string::npos) << printable(out.substr(0, 40));
    for (int row = 0; row < c.size.rows; ++row) {
        for (int column = 0; column < c.size.columns; ++column) {
            const auto& cell = screen.at(row, column);
            SCOPED_TRACE("cell " + std::to_string(row) + "," + std::to_string(column));
            if (row >= 25 || column >= 80) {
                ASSERT_TRUE(cell.glyph == U' ' && cell.background == ModelTerminal::defaultColour)
                    << "outside the PC screen: default colours";
                continue;
            }
            const uint8_t attribute = video.attribute(0, row, column);
            ASSERT_EQ(cell.glyph, pc::cp437ToUnicode(video.character(0, row, column)));
            ASSERT_EQ(cell.background, ansiFor((attribute >> 4) & 7));
            ASSERT_EQ(cell.blink, (attribute & 0x80) != 0);
            // A blank left by the clear has the foreground of the clear, whatever its attribute
            // says, so foregrounds are compared where there is ink.
            if (cell.glyph != U' ') {
                ASSERT_EQ(cell.foreground, ansiFor(attribute & 0x0F));
            }
        }
    }
    // What follows is drawn against what the terminal shows.
    video.setCells(0, 3, 0, "abc", 0x1E);
    // Wipes the word Pilot again. The letters written on row 3 just before land on cells whose
    // foreground was never sent, so a renderer that trusted video memory about the pen there would
    // draw them in the wrong colour.
    video.fillCells(0, 4, 4, 5, ' ', 0x17);
    screen.feed(renderer.frame(video));
    expectShowsBlanksByBackground(screen, video);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenRendererClearTest, testing::ValuesIn(clearCases),
                         testing_support::nameOfCase);

TEST(ScreenRendererTest, InvalidateRedrawsEverything) {
    pc::TextVideo video;
    video.setCell(0, 12, 40, 'M', 0x5A);
    video.cursorShape = 0x0407;
    ScreenRenderer renderer;
    renderer.frame(video);
    renderer.invalidate();
    ModelTerminal screen(80, 25);
    screen.poison();
    // The renderer last left the cursor shown, but after invalidate() it can't count on that. The
    // check further down passes only if the sequence that shows the cursor is sent again.
    screen.cursorVisible = false;
    screen.feed(renderer.frame(video));
    EXPECT_EQ(screen.cellsWritten, 80 * 25);
    expectShows(screen, video, "after invalidate");
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorStyle, 1);
}

// Whatever changed since the last frame, a terminal whose screen is no
// longer known (someone else used it, its size changed, it showed the
// notice or a part of page 0) is drawn whole again: every cell of a poisoned
// terminal, whether page 0 changed meanwhile or not. After that a change
// goes out alone.
struct RepaintCase {
    const char* name;
    // Runs between a normal frame and the redraw under test. Frames made in here go to no model,
    // as the screen they would have drawn counts as lost.
    void (*between)(ScreenRenderer&, pc::TextVideo&);
};
const RepaintCase repaintCases[] = {
    {"invalidated", [](ScreenRenderer& r, pc::TextVideo&) { r.invalidate(); }},
    {"invalidated after a change",
     [](ScreenRenderer& r, pc::TextVideo& v) {
         v.setCell(0, 3, 4, 'q', 0x1E);
         r.invalidate();
     }},
    {"resized to the same size",
     [](ScreenRenderer& r, pc::TextVideo&) {
         // The size is the one already set, yet the screen must count as unknown, because a
         // terminal may have changed what it shows by the time it reports a size.
         r.resize({80, 25});
     }},
    {"the notice shown while page 0 changed",
     [](ScreenRenderer& r, pc::TextVideo& v) {
         r.resize({40, 2});
         (void)r.frame(v);
         v.setCells(0, 5, 5, "New", 0x1E);
         (void)r.frame(v);
         r.resize({80, 25});
     }},
    {"a part shown while page 0 changed past it",
     [](ScreenRenderer& r, pc::TextVideo& v) {
         r.resize({60, 20});
         (void)r.frame(v);
         v.setCells(0, 22, 65, "Outside", 0x4F);
         (void)r.frame(v);
         r.resize({80, 25});
     }},
    {"one row short while row 23 changed",
     [](ScreenRenderer& r, pc::TextVideo& v) {
         r.resize({80, 24});
         (void)r.frame(v);
         // A grey blank still counts as nothing shown, so the short form stays in use and this
         // change has no place on the terminal. It has to turn up once the window has its 25th row
         // again.
         v.setCell(0, 22, 10, ' ', 0x70);
         (void)r.frame(v);
         r.resize({80, 25});
     }},
};

class ScreenRendererRepaintTest : public testing::TestWithParam<RepaintCase> {};

TEST_P(ScreenRendererRepaintTest, AnUnknownScreenIsDrawnWholeWhateverChanged) {
    pc::TextVideo video;
    video.fillCells(0, 0, 0, 80, ' ', 0x1F);
    video.setCells(0, 3, 2, "Pilot Name", 0x1E);
    video.setCells(0, 24, 0, "Space Next Pilot", 0x70);
    video.cursor[0] = {3, 8};
    ScreenRenderer renderer;
    renderer.resize({80, 25});
    (void)renderer.frame(video);
    GetParam().between(renderer, video);
    // A new model full of poison stands for the terminal whose content is unknown; a cell, cursor
    // place or cursor state that the frame leaves out stays wrong and fails below.
    ModelTerminal screen(80, 25);
    screen.poison();
    screen.cursorVisible = false;
    screen.feed(renderer.frame(video));
    expectShows(screen, video, "drawn again");
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorColumn, 8);

    video.setCell(0, 12, 40, 'x', 0x2F);
    screen.feed(renderer.frame(video));
    // Drawing the whole screen must also have renewed the renderer's base. If it were still marked
    // unknown, this frame would write all 2000 cells again.
    EXPECT_EQ(screen.cellsWritten, 1) << "only the change, after the screen was drawn whole";
    expectShows(screen, video, "after a change");
    EXPECT_EQ(printable(renderer.frame(video)), "") << "and nothing when nothing changed";
}

INSTANTIATE_TEST_SUITE_P(Transitions, ScreenRendererRepaintTest, testing::ValuesIn(repaintCases),
                         testing_support::nameOfCase);

}  // namespace

namespace {

// Box lines, é, control-code glyphs and a shade in the locale's character
// set: as they are in UTF-8, natively where the set has them, then through
// the terminal's line drawing, then as the nearest ASCII.
struct LocaleCase {
    const char* name;
    const char* codeset;
    bool lineDrawing;
    const char* expected;
};
// ESC ( 0 switches to the line drawing set and ESC ( B back to ASCII. A shift is sent only when
// the next character needs the other set: lqk share one shift, and the C case ends without going
// back. The final CR returns the cursor to column 0.
const LocaleCase localeCases[] = {
    {"UTF-8", "UTF-8", true, "\u2554\u2550\u2557\u00E9\u263A\u266A\u2502\u00B0\u2591\u00A3\r"},
    {"ISO-8859-1", "ISO-8859-1", true, "\x1B(0lqk\x1B(B\xE9o*\x1B(0x\x1B(B\xB0\x1B(0a\x1B(B\xA3\r"},
    {"C", "ANSI_X3.4-1968", true, "\x1B(0lqk\x1B(Beo*\x1B(0xfa}\r"},
    {"C without line drawing", "ANSI_X3.4-1968", false, "+=+eo*|o#L\r"},
};

class ScreenRendererLocaleTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(ScreenRendererLocaleTest, GlyphsInTheLocalesCharacterSet) {
    const auto& c = GetParam();
    auto output = terminal::TerminalOutput::forTerminal("xterm-256color", c.codeset);
    // An empty line drawing map takes away that way of showing box characters, so they fall to
    // their nearest ASCII.
    if (!c.lineDrawing) output.glyphs = terminal::TerminalOutput::glyphsFor(c.codeset, {});
    ScreenRenderer renderer(output);
    pc::TextVideo video;
    // Sends the blank screen first and drops it. The next frame then starts at column 0 with
    // attribute 07h in force and consists of the ten glyphs and the CR, free of moves and colours.
    renderer.frame(video);
    const uint8_t codes[] = {0xC9, 0xCD, 0xBB, 0x82, 0x01, 0x0D, 0xB3, 0xF8, 0xB0, 0x9C};
    for (int i = 0; i < 10; ++i) video.setCell(0, 0, i, codes[i], 0x07);
    // Compared as bytes, since the model terminal knows UTF-8 alone and reports the character set
    // shifts as failures.
    EXPECT_EQ(printable(renderer.frame(video)), printable(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Locales, ScreenRendererLocaleTest, testing::ValuesIn(localeCases),
                         [](const auto& info) { return std::to_string(info.index); });

// A run of six equal cells: repeated only where its character goes out as
// one byte (an ASCII or Latin-1 byte, a line-drawing letter); a multi-byte
// character is written out, since multiplexers repeat nothing else, unless
// the terminal is known to repeat it (xterm itself).
struct RunCase {
    const char* name;
    const char* codeset;
    uint8_t character;
    std::string_view expected;
    bool repeatsAnyCharacter = false;
};
// CSI 5 b repeats the character just written five times, which makes the six cells. For a it saves
// one byte, 5 against 6; for the double line in UTF-8 it would be 7 against 18, yet it is used
// only where the terminal is known to repeat such characters.
const RunCase runCases[] = {
    {"ASCII", "UTF-8", 'a', "a\x1B[5b\r"},
    {"double line in UTF-8", "UTF-8", 0xCD, "\u2550\u2550\u2550\u2550\u2550\u2550\r"},
    {"double line in UTF-8 in xterm itself", "UTF-8", 0xCD, "\u2550\x1B[5b\r", true},
    {"e acute in UTF-8", "UTF-8", 0x82, "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\r"},
    {"e acute in Latin-1", "ISO-8859-1", 0x82, "\xE9\x1B[5b\r"},
    {"line drawing", "ANSI_X3.4-1968", 0xCD, "\x1B(0q\x1B[5b\r"},
};

class ScreenRendererRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(ScreenRendererRunTest, RepeatsOnlyOneByteCharacters) {
    const auto& c = GetParam();
    auto output = terminal::TerminalOutput::forTerminal("xterm-256color", c.codeset);
    output.repeatsAnyCharacter = c.repeatsAnyCharacter;
    ScreenRenderer renderer(std::move(output));
    pc::TextVideo video;
    renderer.frame(video);
    for (int column = 0; column < 6; ++column) video.setCell(0, 0, column, c.character, 0x07);
    EXPECT_EQ(printable(renderer.frame(video)), printable(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Runs, ScreenRendererRunTest, testing::ValuesIn(runCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (auto& c : name) {
                                 // GoogleTest accepts letters, digits and underscores in a test's
                                 // name, so spaces and the like are replaced. The cast is needed
                                 // because isalnum() is undefined for negative values, which a
                                 // plain char may hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace

namespace {

// The renderer's shortcuts: erasing and repeating where the entry has them.
struct Shortcuts {
    const char* name;
    bool erase;
    bool backgroundColourErase;
    bool repeat;
};
// The names are used unchanged as test names by the random test below, so they must be made of
// letters, digits and underscores. The last row has repeating without erasing, to show that the
// one doesn't bring in the other.
const Shortcuts shortcutSets[] = {
    {"none", false, false, false},
    {"erase_without_bce", true, false, false},
    {"erase_with_bce_and_repeat", true, true, true},
    {"repeat_only", false, false, true},
};

terminal::TerminalOutput outputWith(const Shortcuts& shortcuts) {
    terminal::TerminalOutput output;
    output.ansiEraseCharacters = shortcuts.erase;
    output.backgroundColourErase = shortcuts.backgroundColourErase;
    output.ansiRepeat = shortcuts.repeat;
    return output;
}

// A screen like the program's: a blue field with a frame, a text and a grey bar.
void drawBase(pc::TextVideo& video) {
    // Fills the field first; the line on row 2, the bar on row 24 and the text on row 4 then
    // overwrite parts of it. The order has to stay this way or the fill would wipe them.
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) video.setCell(0, row, column, ' ', 0x1F);
    }
    for (int column = 0; column < 80; ++column) {
        video.setCell(0, 2, column, 0xCD, 0x1E);
        video.setCell(0, 24, column, ' ', 0x70);
    }
    for (int column = 0; const char c : std::string_view("Pilot's Name....... Tomas Vrell"))
        video.setCell(0, 4, 4 + column++, static_cast<uint8_t>(c), 0x1F);
}

struct FrameChange {
    const char* name;
    void (*change)(pc::TextVideo&);
};
const FrameChange frameChanges[] = {
    {"typed character", [](pc::TextVideo& v) { v.setCell(0, 4, 35, 'x', 0x1F); }},
    {"field cleared",
     [](pc::TextVideo& v) {
         // The text starts in column 4 and its label takes 20 characters, so column 24 is where
         // the name begins. Its eleven places, 24 to 34, are what may change; the cells from 35 to
         // 59 were blank in this colour before.
         for (int c = 24; c < 60; ++c) v.setCell(0, 4, c, ' ', 0x1F);
     }},
    {"field cleared in another colour",
     [](pc::TextVideo& v) {
         // Here all 36 cells change, since a blank's background shows. It is a run worth erasing
         // where the terminal has bce; without bce an erase would leave the default colours.
         for (int c = 24; c < 60; ++c) v.setCell(0, 4, c, ' ', 0x70);
     }},
    {"blinking blanks",
     [](pc::TextVideo& v) {
         // An erase drops the blink, so these 40 blanks have to go out as characters, repeated or
         // not, even where erasing is allowed.
         for (int c = 10; c < 50; ++c) v.setCell(0, 6, c, ' ', 0x9F);
     }},
    {"run of one character",
     [](pc::TextVideo& v) {
         // The line character takes three bytes in UTF-8. The model fails a repeat of such a
         // character, so this run has to be written out even in the sets that have repeating.
         for (int c = 5; c < 75; ++c) v.setCell(0, 10, c, 0xC4, 0x1B);
     }},
    {"whole rows blank",
     [](pc::TextVideo& v) {
         for (int r = 2; r < 5; ++r) {
             for (int c = 0; c < 80; ++c) v.setCell(0, r, c, ' ', 0x1F);
         }
     }},
    {"last column then the next row",
     [](pc::TextVideo& v) {
         // With autowrap off the cursor stays in column 79 after the last cell is written. A
         // renderer that believed it to be on the next row would put the following characters in
         // the wrong place.
         v.setCell(0, 7, 79, '!', 0x1F);
         v.setCell(0, 8, 0, '?', 0x1F);
         v.setCell(0, 8, 3, '?', 0x1F);
     }},
    {"scattered up and down",
     [](pc::TextVideo& v) {
         v.setCell(0, 20, 70, 'a', 0x1F);
         v.setCell(0, 21, 3, 'b', 0x1F);
         v.setCell(0, 22, 2, 'c', 0x4E);
         v.setCell(0, 22, 9, 'd', 0x4E);
         // Ends the changes near the top, so after drawing rows 20 to 22 the cursor has a long way
         // up to go.
         v.cursor[0] = {1, 1};
     }},
    {"cursor back along its row",
     [](pc::TextVideo& v) {
         v.cursor[0] = {4, 2};
     }},
    {"bottom bar text",
     [](pc::TextVideo& v) {
         for (int column = 0; const char c : std::string_view("F1 save    Esc drop"))
             v.setCell(0, 24, 1 + column++, static_cast<uint8_t>(c), 0x70);
     }},
};

class ScreenRendererShortcutTest
    : public testing::TestWithParam<std::tuple<Shortcuts, FrameChange>> {};

TEST_P(ScreenRendererShortcutTest, TheScreenMatchesAndOnlyTheEntrysShortcutsAreUsed) {
    const auto& [shortcuts, change] = GetParam();
    ScreenRenderer renderer(outputWith(shortcuts));
    ModelTerminal screen(80, 25);
    // The model must erase the way the entry says, or a correct choice by the renderer would leave
    // wrong colours on it.
    screen.backgroundColourErase = shortcuts.backgroundColourErase;
    screen.poison();
    pc::TextVideo video;
    drawBase(video);
    video.cursor[0] = {4, 35};
    std::string sent = renderer.frame(video);
    screen.feed(sent);
    expectShows(screen, video, "first frame");
    change.change(video);
    const std::string out = renderer.frame(video);
    screen.feed(out);
    sent += out;
    expectShows(screen, video, change.name);
    if (video.cursorVisible()) {
        EXPECT_EQ(screen.cursorRow, video.cursor[0].row);
        EXPECT_EQ(screen.cursorColumn, video.cursor[0].column);
    }
    // Looks for a sequence with this final byte among everything sent: from each ESC [ it passes
    // digits and semicolons and compares what follows. Private sequences stop at their question
    // mark and so never match.
    const auto uses = [&](char final) {
        for (std::size_t at = sent.find("\x1B["); at != std::string::npos;
             at = sent.find("\x1B[", at + 1)) {
            std::size_t end = at + 2;
            while (end < sent.size() &&
                   (std::isdigit(static_cast<unsigned char>(sent[end])) || sent[end] == ';'))
                ++end;
            if (end < sent.size() && sent[end] == final) return true;
        }
        return false;
    };
    // Reads as: if the entry lacks the shortcut, it must not have been sent. An entry that has it
    // is free not to use it, as plain characters may be shorter.
    EXPECT_TRUE(shortcuts.erase || !uses('X')) << printable(sent);
    EXPECT_TRUE(shortcuts.repeat || !uses('b')) << printable(sent);
}

INSTANTIATE_TEST_SUITE_P(Changes, ScreenRendererShortcutTest,
                         testing::Combine(testing::ValuesIn(shortcutSets),
                                          testing::ValuesIn(frameChanges)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param).name;
                             for (auto& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

class ScreenRendererShortcutRandomTest : public testing::TestWithParam<Shortcuts> {};

TEST_P(ScreenRendererShortcutRandomTest, RandomRunsKeepTheTerminalInStep) {
    std::mt19937 random(54321);
    pc::TextVideo video;
    ScreenRenderer renderer(outputWith(GetParam()));
    ModelTerminal screen(80, 25);
    screen.backgroundColourErase = GetParam().backgroundColourErase;
    for (int frame = 0; frame < 300; ++frame) {
        const int runs = frame == 0 ? 200 : static_cast<int>(random() % 6);
        for (int i = 0; i < runs; ++i) {
            const int row = static_cast<int>(random() % 25);
            const int column = static_cast<int>(random() % 80);
            const int length = 1 + static_cast<int>(random() % 30);
            // Half of the draws give a blank, counting the 00h that looks like one, so that runs
            // to erase come up often. 82h is a character of two bytes in UTF-8 and may not be
            // repeated.
            const uint8_t characters[] = {' ', ' ', 0, 0xC4, 'x', 0x82};
            const uint8_t attributes[] = {0x07, 0x1F, 0x70, 0x8C, 0x4E};
            const uint8_t ch = characters[random() % 6];
            const uint8_t attribute = attributes[random() % 5];
            // Cuts the run at the right edge: one of 30 cells from column 70 sets columns 70 to
            // 79.
            for (int c = column; c < std::min(80, column + length); ++c)
                video.setCell(0, row, c, ch, attribute);
        }
        video.cursor[0] = {static_cast<uint8_t>(random() % 25),
                           static_cast<uint8_t>(random() % 80)};
        screen.feed(renderer.frame(video));
        expectShows(screen, video, "frame " + std::to_string(frame));
        ASSERT_EQ(screen.cursorRow, video.cursor[0].row) << "frame " << frame;
        ASSERT_EQ(screen.cursorColumn, video.cursor[0].column) << "frame " << frame;
        ASSERT_FALSE(HasFailure());
    }
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, ScreenRendererShortcutRandomTest,
                         testing::ValuesIn(shortcutSets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Runs and moves taken straight from the tables in the frame's own loop send
// what weighing every way would: the same bytes, frame after frame, for
// entries with and without the shortcuts and in two character sets.
class ScreenRendererTableTest : public testing::TestWithParam<const char*> {};

TEST_P(ScreenRendererTableTest, TheTablesSendWhatWeighingEveryWayWould) {
    for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
        const auto output = terminal::TerminalOutput::forTerminal(GetParam(), codeset);
        ScreenRenderer fromTables(output);
        ScreenRenderer weighed(output);
        // Makes this renderer weigh the ways for each run, so it serves as the yardstick for the
        // other. Both get the same video, sizes and order of calls; anything given to just one of
        // them would make the bytes differ for no fault of the tables.
        weighed.weighEveryRun();
        std::mt19937 random(777);
        pc::TextVideo video;
        drawBase(video);
        for (int frame = 0; frame < 400; ++frame) {
            // Mostly prints like the program's, in a few colours: digits (so
            // pairs and runs of equal cells), blanks, a line character, a name.
            const int prints = frame == 0 ? 0 : static_cast<int>(random() % 14);
            for (int i = 0; i < prints; ++i) {
                const int row = static_cast<int>(random() % 25);
                const int column = static_cast<int>(random() % 80);
                // The first print of a frame and every fifth after it may be up to 40 cells long,
                // the others up to 6, and each is cut at the right edge. Long ones give runs worth
                // erasing or repeating, short ones give many moves.
                const int length =
                    std::min(80 - column, 1 + static_cast<int>(random() % (i % 5 == 0 ? 40 : 6)));
                const uint8_t attributes[] = {0x1F, 0x1F, 0x1E, 0x70, 0x17, 0x9F, 0x4E};
                const uint8_t attribute = attributes[random() % 7];
                std::string text;
                for (int c = 0; c < length; ++c) {
                    const char characters[] = {'0', '1', '2', ' ', ' ', '\xCD', 'a', 'b'};
                    text += characters[random() % 8];
                }
                video.setCells(0, row, column, text, attribute);
            }
            // About one frame in 25 brings a new size, which also forces a full redraw. The 80 x
            // 24 size leads to the short form or to the notice, depending on what was printed on
            // row 22.
            if (random() % 25 == 0) {
                const TerminalSize sizes[] = {{80, 25}, {80, 24}, {100, 30}};
                const TerminalSize size = sizes[random() % 3];
                fromTables.resize(size);
                weighed.resize(size);
            }
            video.cursor[0] = {static_cast<uint8_t>(random() % 25),
                               static_cast<uint8_t>(random() % 80)};
            video.cursorShape = random() % 4 == 0 ? pc::TextVideo::hiddenCursor : 0x0607;
            // Only the bytes are compared, not a screen: the model can't read the Latin-1 output.
            // That the bytes show the right cells is left to the other tests.
            ASSERT_EQ(printable(fromTables.frame(video)), printable(weighed.frame(video)))
                << codeset << ", frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenRendererTableTest,
                         testing::Values("xterm-256color", "linux", "vt220", "screen-256color",
                                         "rxvt-unicode-256color", "putty"),
                         [](const auto& info) {
                             return testing_support::parameterName(info.param);
                         });

}  // namespace

namespace {

// A form's keys: the field left goes back to its plain attribute and the one
// entered takes its highlight, between the same few attributes key after key
// (two of them one pen where the entry has no blink). Once the keys come
// round, each sends what it sent the last time round, and the terminal shows
// the cells, with the entry's own attribute strings as with combined ones.
struct PenSwitchCase {
    const char* name;
    // Without blink 1Fh and 9Fh are sent alike, and so are 71h and F1h, so a change between
    // attributes may be no change of pen.
    bool blink;
    bool combined;
};

class ScreenRendererPenSwitchTest : public testing::TestWithParam<PenSwitchCase> {};

TEST_P(ScreenRendererPenSwitchTest, AChangeThatComesRoundSendsWhatItSentBefore) {
    terminal::TerminalOutput output;
    // An empty string stands for an entry that has no way to blink.
    if (!GetParam().blink) output.blink.clear();
    output.combinedAttributes = GetParam().combined;
    ScreenRenderer renderer(output);
    pc::TextVideo video;
    drawBase(video);
    constexpr int fields = 4;
    const uint8_t characters[fields] = {'1', 0xCD, '2', 'Y'};
    // Field n sits on row 5 + n in column 25 with its character from the line above. Its attribute
    // goes back and forth between plain[n] and highlight[n], so a few pairs of attributes come up
    // again and again.
    const uint8_t plain[fields] = {0x1F, 0x9F, 0x1F, 0x4E};
    const uint8_t highlight[fields] = {0x71, 0x71, 0xF1, 0x8C};
    ModelTerminal screen(80, 25);
    screen.feed(renderer.frame(video));
    std::vector<std::string> sent;
    // Six rounds through the four fields. Key 0 leaves field 0 for field 1, and key 3 leaves field
    // 3 for field 0, which closes the round.
    for (int key = 0; key < 6 * fields; ++key) {
        const int left = key % fields;
        const int entered = (key + 1) % fields;
        video.setCell(0, 5 + left, 25, characters[left], plain[left]);
        video.setCell(0, 5 + entered, 25, characters[entered], highlight[entered]);
        video.cursor[0] = {static_cast<uint8_t>(5 + entered), 25};
        sent.push_back(renderer.frame(video));
        screen.feed(sent.back());
        // (The model's cells show blink as the PC does: only where the entry has it.)
        if (GetParam().blink) expectShows(screen, video, "key " + std::to_string(key));
        // The first round still puts the characters on the empty field, so its bytes are its own.
        // From key 4 on each key starts from the same screen, cursor and pen as in the round
        // before, so the first fair comparison is key 8 with key 4.
        if (key >= 2 * fields) {
            ASSERT_EQ(printable(sent[key]), printable(sent[key - fields])) << "key " << key;
        }
        ASSERT_FALSE(HasFailure());
    }
}

const PenSwitchCase penSwitchCases[] = {
    {"combined", true, true},
    {"combined_without_blink", false, true},
    {"entry_strings", true, false},
    {"entry_strings_without_blink", false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenRendererPenSwitchTest, testing::ValuesIn(penSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
