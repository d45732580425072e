/*
 * Works out what the PC screen should hold after a scripted run of the editor, reads what a
 * terminal emulator shows, either as printed text with escape sequences or as a screenshot, and
 * lists where the two differ. The expected side comes from pcScreenAfter and may go through
 * croppedTo for a smaller window. Printed text goes through parseAnsiScreen, which keeps a running
 * pen of colours and attributes, and then to cellDifferences, while screenshots go straight to
 * colourDifferences and cursorLookIn. Terminal cells hold ANSI colour numbers and PC attributes
 * hold PC ones, so colours are converted by pcColourOfAnsi before they are compared. An empty list
 * of differences means that the screens match.
 */
#include "PcScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "TempDir.h"
#include "app/HallOfFameEditor.h"
#include "pc/Cp437.h"

namespace emulators {

namespace {

// The buffer holds exactly '#', six digits and the terminating null, so the value must fit in 24
// bits: snprintf would cut off the last digits of a larger one.
std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
    return text;
}

// Messages count from 1 while the code counts from 0: cell (0, 79) reads "row 1, column 80".
std::string cellName(int row, int column) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

// The ANSI colour that shows PC colour n.
int ansiOfPcColour(int pc) {
    return pcColourOfAnsi(pc);  // the swap of red and blue is its own inverse
}

// SGR parameters as the terminal sent them: ';' between, ':' within one.
std::vector<std::vector<int>> sgrParameters(const std::string& text) {
    // Starting with one parameter of value 0 makes the bare sequence ESC [ m read as a reset, and
    // an empty place between two semicolons read as 0 too.
    std::vector<std::vector<int>> parameters(1, std::vector<int>(1, 0));
    for (char ch : text) {
        if (ch == ';') {
            parameters.push_back({0});
        } else if (ch == ':') {
            parameters.back().push_back(0);
        } else if (ch >= '0' && ch <= '9') {
            parameters.back().back() = parameters.back().back() * 10 + (ch - '0');
        }
    }
    return parameters;
}

// Reads an extended colour (38/48) starting at parameters[i]; moves i past it.
int extendedColour(const std::vector<std::vector<int>>& parameters, std::size_t& i) {
    // A copy, because the semicolon form is gathered into it below until both forms have the same
    // layout: 38 or 48, the kind, then the numbers.
    std::vector<int> values = parameters[i];  // 38:5:n in one parameter, or 38;5;n in three
    if (values.size() == 1) {
        // 38;2;r;g;b takes five parameters in all, 38;5;n three.
        const std::size_t wanted = i + 1 < parameters.size() && parameters[i + 1][0] == 2 ? 4 : 2;
        // Stops at three values for 38;5;n and at five for 38;2;r;g;b, or earlier when the
        // sequence is cut short, which then ends in -2. The index is left on the last parameter
        // used, so the loop in applySgr goes on with the one after it.
        while (values.size() <= wanted && i + 1 < parameters.size())
            values.push_back(parameters[++i][0]);
    }
    // The index is passed on unchanged. One above 15 equals no colour that cellDifferences
    // expects, so it is reported as a difference.
    if (values.size() >= 3 && values[1] == 5) return values[2];
    if (values.size() >= 5 && values[1] == 2) {
        // 38:2:r:g:b, or 38:2::r:g:b with the colour space left empty.
        const std::size_t at = values.size() - 3;
        // Counting from the end finds red, green and blue in both colon forms: with five values
        // they start at index 2, with six at index 3.
        const uint32_t rgb =
            static_cast<uint32_t>(values[at] << 16 | values[at + 1] << 8 | values[at + 2]);
        const auto colour = std::find(pcPalette.begin(), pcPalette.end(), rgb);
        if (colour != pcPalette.end()) {
            const int pc = static_cast<int>(colour - pcPalette.begin());
            // The palette is in PC order, so the position becomes an ANSI number, with the bright
            // bit kept apart from the swap. Position 12 is 8 plus PC colour 4, which is ANSI 1, so
            // the result is 9.
            return (pc & 8) | ansiOfPcColour(pc & 7);
        }
    }
    return -2;  // another colour: never what the PC shows
}

// Changes the pen by one SGR sequence; what the sequence does not name stays as earlier sequences
// left it. Codes are applied from left to right, so a 0 clears only what came before it, and
// unknown codes are skipped. The loop runs on an index because extendedColour moves it past the
// parameters it uses; otherwise the 5 in 38;5;n would be taken for blink.
void applySgr(TerminalCell& pen, const std::string& text) {
    const auto parameters = sgrParameters(text);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i][0];
        if (p == 0) {
            pen = TerminalCell{};
        } else if (p == 1) {
            pen.bold = true;
        } else if (p == 22) {
            pen.bold = false;
        } else if (p == 5 || p == 6) {
            pen.blink = true;
        } else if (p == 25) {
            pen.blink = false;
        } else if (p == 7) {
            pen.inverse = true;
        } else if (p == 27) {
            pen.inverse = false;
        } else if (p >= 30 && p <= 37) {
            pen.foreground = p - 30;
        } else if (p >= 90 && p <= 97) {
            pen.foreground = p - 90 + 8;
        } else if (p == 39) {
            pen.foreground = -1;
        } else if (p >= 40 && p <= 47) {
            pen.background = p - 40;
        } else if (p >= 100 && p <= 107) {
            pen.background = p - 100 + 8;
        } else if (p == 49) {
            pen.background = -1;
        } else if (p == 38) {
            pen.foreground = extendedColour(parameters, i);
        } else if (p == 48) {
            pen.background = extendedColour(parameters, i);
        }
    }
}

// The DEC line-drawing set, 60h-7Eh.
constexpr std::u32string_view lineDrawing =
    U"\u25C6\u2592\u2409\u240C\u240D\u240A\u00B0\u00B1\u2424\u240B\u2518\u2510\u250C\u2514"
    U"\u253C\u23BA\u23BB\u2500\u23BC\u23BD\u251C\u2524\u2534\u252C\u2502\u2264\u2265\u03C0"
    U"\u2260\u00A3\u00B7";

// The single-line form of each double and half-double box character, U+2550-U+256C.
constexpr std::u32string_view singleForms = U"─│┌┌┌┐┐┐└└└┘┘┘├├├┤┤┤┬┬┬┴┴┴┼┼┼";

// Characters outside the table come back unchanged. U+2554, a double corner, is entry 4 of the
// table and becomes the single corner U+250C.
char32_t singleForm(char32_t character) {
    return character >= 0x2550 && character < 0x2550 + singleForms.size()
               ? singleForms[character - 0x2550]
               : character;
}

std::string describe(const TerminalCell& cell) {
    char code[12];
    // Four digits are a minimum, not a limit: eight hex digits after "U+" and the null still fit
    // in the twelve bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cell.character));
    std::string text = std::string(code) + " colours " + std::to_string(cell.foreground) + " on " +
                       std::to_string(cell.background);
    if (cell.bold) text += " bold";
    if (cell.blink) text += " blink";
    if (cell.inverse) text += " inverse";
    return text;
}

// Squared distance from a colour to the blends of background and foreground.
double blendDistance(uint32_t pixel, uint32_t background, uint32_t foreground) {
    double along = 0, length = 0;
    double d[3], f[3];
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = 16 - 8 * channel;
        const double b = (background >> shift) & 0xFF;
        d[channel] = ((pixel >> shift) & 0xFF) - b;
        f[channel] = ((foreground >> shift) & 0xFF) - b;
        // The pixel and the foreground are both taken relative to the background, and the sums
        // give the projection of the first on the second.
        along += d[channel] * f[channel];
        length += f[channel] * f[channel];
    }
    // The share of foreground in the nearest blend, held between 0 and 1 so that colours beyond
    // either end count as off the line. When foreground and background are equal the length is 0,
    // and the share is set to 0 to avoid dividing by it. Pure red against black and white gives a
    // share of 1/3 and a distance of 170² + 85² + 85² = 43350.
    const double t = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
    double distance = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const double off = d[channel] - t * f[channel];
        distance += off * off;
    }
    return distance;
}

// Squared like blendDistance, so that the two can be added and compared. Each channel becomes a
// double before the subtraction, since unsigned values would wrap when b is the larger.
double colourDistance(uint32_t a, uint32_t b) {
    double distance = 0;
    for (int shift : {16, 8, 0}) {
        const double off = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        distance += off * off;
    }
    return distance;
}

}  // namespace

int pcColourOfAnsi(int ansi) {
    // Swaps bits 0 and 2, which stand for red and blue in opposite order in the two numberings,
    // and leaves the bright bit alone: ANSI 9 becomes PC 12, and PC 12 becomes ANSI 9 again.
    constexpr int swapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (ansi & 8) | swapped[ansi & 7];
}

std::string colourText(uint32_t rgb) {
    return hex(rgb);
}

std::string ansiColourText(int ansi) {
    return hex(pcPalette[static_cast<std::size_t>(pcColourOfAnsi(ansi))]);
}

// Runs the editor in this process on a scripted PC, in a temporary directory holding the given
// hall of fame, and copies the screen it leaves. The directory is declared first and the editor
// last, so the editor is gone before the PC and the directory it uses.
PcScreen pcScreenAfter(const std::vector<uint8_t>& hallOfFame,
                       const std::function<void(pc::ScriptedPc&)>& script) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("HALLFAME"), hallOfFame);
    pc::ScriptedPc pc;
    // Calling an empty std::function would throw, so a caller may pass none.
    if (script) script(pc);
    {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc);
        try {
            // A script that runs out in the middle of the editor's loop is a normal end: the
            // screen as it stood then is the result. Other exceptions go on to the caller.
            editor.run();
        } catch (const pc::ScriptExhausted&) {
        }
    }
    PcScreen screen;
    const auto& video = pc.video();
    for (int row = 0; row < PcScreen::rows; ++row) {
        for (int column = 0; column < PcScreen::columns; ++column) {
            screen.characters[row * PcScreen::columns + column] = video.character(0, row, column);
            screen.attributes[row * PcScreen::columns + column] = video.attribute(0, row, column);
        }
    }
    // The cell stays unset for a hidden cursor, and expectedCursorLook reads that as no cursor.
    if (video.cursorVisible()) {
        screen.cursorCell = video.cursor[0].row * PcScreen::columns + video.cursor[0].column;
    }
    screen.cursorShape = video.cursorShape;
    return screen;
}

// The PC screen as a smaller window shows it, with its top left cell at (top, left) of the PC
// screen. Where more of the screen lies beyond a side, the cells on that side are inverted, and
// arrows stand on their blanks. The offsets must keep the shown part inside the PC screen, because
// cells are read at the shifted position without a check here.
PcScreen croppedTo(const PcScreen& screen, int columns, int rows, int top, int left) {
    // Takes PC coordinates, so a neighbour outside the window still counts by its own content; one
    // outside the PC screen counts as blank.
    const auto blankAt = [&](int row, int column) {
        if (row < 0 || row >= PcScreen::rows || column < 0 || column >= PcScreen::columns)
            return true;
        const uint8_t character = screen.character(row, column);
        return character == ' ' || character == 0;
    };
    PcScreen cropped;
    cropped.characters.fill(' ');
    // Cells outside the window stay blanks in light grey on black.
    cropped.attributes.fill(0x07);
    const int shownRows = std::min(rows, PcScreen::rows);
    const int shownColumns = std::min(columns, PcScreen::columns);
    for (int row = 0; row < shownRows; ++row) {
        const int pcRow = top + row;
        // With 20 rows and top 3, the first row is an edge, and so is the last, which shows PC row
        // 22 of 0 to 24. With top 5 the last row shows PC row 24 and is no edge.
        const bool rowEdge =
            (row == 0 && top > 0) || (row == shownRows - 1 && pcRow + 1 < PcScreen::rows);
        for (int column = 0; column < shownColumns; ++column) {
            const int pcColumn = left + column;
            const bool columnEdge = (column == 0 && left > 0) || (column == shownColumns - 1 &&
                                                                  pcColumn + 1 < PcScreen::columns);
            uint8_t character = screen.character(pcRow, pcColumn);
            uint8_t attribute = screen.attribute(pcRow, pcColumn);
            if (rowEdge || columnEdge) {
                // Swaps the two colours, keeps the blink bit and drops the bright bit, which has
                // no place in a three-bit background: 0x1E becomes 0x61.
                attribute = static_cast<uint8_t>((attribute & 0x80) | (attribute & 0x07) << 4 |
                                                 (attribute >> 4 & 0x07));
                const bool blank = character == ' ' || character == 0;
                // An arrow needs a blank with blanks on both sides along the edge, so it never
                // touches text. Corners are on two edges at once and get none.
                if (blank && rowEdge && !columnEdge && blankAt(pcRow, pcColumn - 1) &&
                    blankAt(pcRow, pcColumn + 1))
                    character = row == 0 ? 0x18 : 0x19;  // up, down
                if (blank && columnEdge && !rowEdge && blankAt(pcRow - 1, pcColumn) &&
                    blankAt(pcRow + 1, pcColumn))
                    character = column == 0 ? 0x1B : 0x1A;  // left, right
            }
            cropped.characters[row * PcScreen::columns + column] = character;
            cropped.attributes[row * PcScreen::columns + column] = attribute;
        }
    }
    cropped.cursorShape = screen.cursorShape;
    if (screen.cursorCell) {
        // Moves the cursor with the window, and leaves it unset when it falls outside. With top 3
        // and left 0, cell 1700 (row 21, column 20) becomes row 18, cell 1460.
        const int row = *screen.cursorCell / PcScreen::columns - top;
        const int column = *screen.cursorCell % PcScreen::columns - left;
        if (row >= 0 && row < shownRows && column >= 0 && column < shownColumns)
            cropped.cursorCell = row * PcScreen::columns + column;
    }
    return cropped;
}

// Turns printed terminal text into rows of cells. The pen and the choice of character set carry
// over from row to row, as they do in a terminal. Rows may come out shorter than the window, and
// cellDifferences allows for that.
TerminalScreen parseAnsiScreen(const std::string& text) {
    TerminalScreen screen(1);
    TerminalCell pen;
    bool graphics = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            // The sequence ends at its first byte from 40h to 7Eh. Only those ending in 'm' change
            // the pen; the rest are skipped. One that is cut off puts the index past the end of
            // the text, which ends the loop.
            std::size_t end = i + 2;
            while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm')
                applySgr(pen, text.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == ']') {
            // An operating system command (a link, a mark): ends in BEL or ESC backslash.
            std::size_t end = i + 2;
            while (end < text.size() && text[end] != '\x07' && text[end] != '\x1B') ++end;
            i = end + (end < text.size() && text[end] == '\x1B' ? 2 : 1);
        } else if (byte == 0x1B) {
            // Any other escape sequence (xterm starts each printed row with ESC # 5).
            std::size_t end = i + 1;
            while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x2F) ++end;
            // ESC ( 0 selects the line-drawing set, and any other final byte after ESC ( goes back
            // to plain characters.
            if (text.compare(i, 2, "\x1B(") == 0 && end < text.size()) graphics = text[end] == '0';
            i = end + 1;
        } else if (byte == 0x0E || byte == 0x0F) {
            // Shift Out turns line drawing on and Shift In turns it off.
            graphics = byte == 0x0E;
            ++i;
        } else if (byte == '\n') {
            screen.emplace_back();
            ++i;
        } else if (byte < 0x20) {
            // Drops the remaining control characters, carriage returns among them, so CR LF starts
            // just one row. The branches above must come first, as they handle control bytes that
            // have a meaning here.
            ++i;
        } else {
            // The first byte of a UTF-8 character tells its length, and the mask below keeps its
            // payload bits. E2 94 80 has length 3: 2, then 94h, then 2500h, a horizontal line.
            const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + k < text.size(); ++k) {
                code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            // The character goes into a copy, so the pen carries only colours and attributes. In
            // line drawing 'q' (71h) is entry 17, U+2500.
            TerminalCell cell = pen;
            cell.character =
                graphics && code >= 0x60 && code <= 0x7E ? lineDrawing[code - 0x60] : code;
            screen.back().push_back(cell);
            i += static_cast<std::size_t>(length);
        }
    }
    // A newline after the last row leaves an empty row behind it, which is not part of the screen.
    // Only one is removed, and empty text gives a screen without rows.
    if (screen.back().empty()) screen.pop_back();
    return screen;
}

// Compares every cell of the PC screen, the cursor's too. Rows and columns beyond the PC's size
// are not looked at, and cells missing from the text count as default ones.
std::vector<std::string> cellDifferences(const TerminalScreen& shown, const PcScreen& expected,
                                         bool boldIsBright, bool singleLines) {
    std::vector<std::string> differences;
    for (int row = 0; row < PcScreen::rows; ++row) {
        for (int column = 0; column < PcScreen::columns; ++column) {
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(column);
            const bool reported = r < shown.size() && c < shown[r].size();
            TerminalCell cell = reported ? shown[r][c] : TerminalCell{};
            // Rewrites bold as the bright colour it shows, so that it compares equal to a PC
            // attribute with bit 3 set. Any bold left over counts as a difference on a cell that
            // is not blank.
            if (boldIsBright && cell.bold && cell.foreground >= 0 && cell.foreground < 8) {
                cell.foreground += 8;
                cell.bold = false;
            }
            const uint8_t attribute = expected.attribute(row, column);
            TerminalCell want;
            want.character = pc::cp437ToUnicode(expected.character(row, column));
            // Attribute 0x1E expects ANSI 11 on 4. The expected colours are always 0 to 15, so a
            // cell left in the terminal's default colour (-1) does not match, even if that default
            // looks the same.
            want.foreground = (attribute & 8) | ansiOfPcColour(attribute & 7);
            want.background = ansiOfPcColour((attribute >> 4) & 7);
            want.blink = (attribute & 0x80) != 0;
            const bool sameGlyph = cell.character == want.character ||
                                   (singleLines && cell.character == singleForm(want.character));
            // A blank's foreground (and bold) does not show: only its background and blink do.
            // Past the end of a row as reported, a blank was erased, not written: the
            // emulator's print leaves such cells out, colours and all (its
            // screenshot shows them).
            const bool blank = want.character == U' ';
            if (blank && !reported && !want.blink) continue;
            if (!sameGlyph || (!blank && (cell.foreground != want.foreground || cell.bold)) ||
                cell.background != want.background || cell.blink != want.blink || cell.inverse) {
                differences.push_back(cellName(row, column) + ": " + describe(cell) +
                                      " instead of " + describe(want));
            }
        }
    }
    return differences;
}

// Judges each cell by its pixels: first the background, then whether a glyph is there at all, then
// its colour. It does not check which glyph is drawn.
std::vector<std::string> colourDifferences(const testing_support::Image& screenshot,
                                           const PcScreen& expected) {
    // The division rounds down and the remainder is checked below: 722 pixels give cells 9 wide
    // with 2 left over, which passes, while 723 do not.
    const int cellWidth = screenshot.width / PcScreen::columns;
    const int cellHeight = screenshot.height / PcScreen::rows;
    // Some emulators round their window up by a pixel or two.
    constexpr int slack = 2;
    if (screenshot.width - cellWidth * PcScreen::columns > slack ||
        screenshot.height - cellHeight * PcScreen::rows > slack) {
        return {"the window is " + std::to_string(screenshot.width) + " x " +
                std::to_string(screenshot.height) + " pixels, not 80 x 25 cells"};
    }
    std::vector<std::string> differences;
    for (int row = 0; row < PcScreen::rows; ++row) {
        for (int column = 0; column < PcScreen::columns; ++column) {
            // The cursor covers the colours of its cell, which cursorLookIn looks at instead.
            if (expected.cursorCell == row * PcScreen::columns + column) continue;
            std::unordered_map<uint32_t, int> counts;
            for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
                for (int x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
                    ++counts[screenshot.pixel(x, y)];
                }
            }
            // The commonest pixel value is taken as the background, and it must equal the palette
            // colour exactly. Smoothed glyph edges spread over many values and so weigh little.
            const uint32_t background =
                std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                    return a.second < b.second;
                })->first;
            const uint8_t attribute = expected.attribute(row, column);
            const uint32_t wantBackground = pcPalette[(attribute >> 4) & 7];
            if (background != wantBackground) {
                differences.push_back(cellName(row, column) + ": background " + hex(background) +
                                      " instead of " + hex(wantBackground));
                // The glyph's colour is measured from the background, so with a wrong one a second
                // message would mean nothing.
                continue;
            }
            // Finds the pixel farthest from the background, the one least blended with it. It
            // stays the background itself when the cell is all one colour.
            uint32_t inked = background;
            for (const auto& [pixel, count] : counts) {
                if (colourDistance(pixel, background) > colourDistance(inked, background))
                    inked = pixel;
            }
            const uint8_t character = expected.character(row, column);
            const uint32_t wantForeground = pcPalette[attribute & 15];
            if (character == 0x00 || character == 0x20 || character == 0xFF ||
                wantForeground == wantBackground) {
                // A faint edge of a neighbour's glyph may reach in; a glyph of its own may not.
                constexpr double faint = 64.0 * 64.0;
                // Both sides are squared. A pixel off by 30 in each channel gives 2700 and passes;
                // one off by 40 gives 4800 and is reported.
                if (colourDistance(inked, background) > faint) {
                    differences.push_back(cellName(row, column) + ": " + hex(inked) +
                                          " drawn where the cell is blank");
                }
                continue;
            }
            // The palette colour whose blends lie nearest the glyph's pixels;
            // the most inked pixel breaks ties between colours in one line
            // with the background (grey and white on black).
            if (inked == background) {
                differences.push_back(cellName(row, column) + ": no glyph drawn");
                continue;
            }
            std::size_t best = 0;
            double bestScore = std::numeric_limits<double>::infinity();
            for (std::size_t candidate = 0; candidate < pcPalette.size(); ++candidate) {
                if (pcPalette[candidate] == background) continue;
                // The distance to the most inked pixel is added once, the blend distances once per
                // pixel. For a glyph in AAAAAA on black, white's blends fit perfectly, but the
                // inked pixel is 3 × 85² = 21675 away from white, so a matching grey wins.
                double score = colourDistance(inked, pcPalette[candidate]);
                for (const auto& [pixel, count] : counts) {
                    score += count * blendDistance(pixel, background, pcPalette[candidate]);
                }
                if (score < bestScore) {
                    best = candidate;
                    bestScore = score;
                }
            }
            if (pcPalette[best] != wantForeground) {
                differences.push_back(cellName(row, column) + ": glyph in " + hex(pcPalette[best]) +
                                      " instead of " + hex(wantForeground));
            }
        }
    }
    return differences;
}

// The shape holds the first scan line in its high byte and the last in its low byte, five bits
// each. 0x0607 covers two lines and is an underline; 0x0007 covers eight and is a block.
CursorLook expectedCursorLook(const PcScreen& screen) {
    if (!screen.cursorCell) return CursorLook::hidden;
    const int start = (screen.cursorShape >> 8) & 0x1F;
    const int end = screen.cursorShape & 0x1F;
    return end - start + 1 <= 2 ? CursorLook::underline : CursorLook::block;
}

// The foreground colour of the cursor's cell. Without a cursor the result is 0, which is also
// black, so callers must check for the cursor first.
uint32_t pcCursorColour(const PcScreen& screen) {
    return screen.cursorCell ? pcPalette[screen.attributes[*screen.cursorCell] & 0x0F] : 0;
}

// The WCAG contrast ratio: 1 for equal colours, 21 for black and white, whichever comes first.
// Channels are made linear before they are weighted, and the 0.05 keeps the divisor above zero for
// black.
double contrast(uint32_t a, uint32_t b) {
    const auto luminance = [](uint32_t rgb) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int channel = 0; channel < 3; ++channel) {
            const double c = ((rgb >> (16 - 8 * channel)) & 0xFF) / 255.0;
            sum +=
                weights[channel] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Looks only in the cell where the cursor should be and counts pixels of exactly the given colour.
// That colour must differ from the cell's background, or an empty cell would read as a block.
CursorLook cursorLookIn(const testing_support::Image& screenshot, const PcScreen& screen,
                        uint32_t colour) {
    if (!screen.cursorCell) return CursorLook::other;
    const int cellWidth = screenshot.width / PcScreen::columns;
    const int cellHeight = screenshot.height / PcScreen::rows;
    const int left = *screen.cursorCell % PcScreen::columns * cellWidth;
    const int top = *screen.cursorCell / PcScreen::columns * cellHeight;
    // The pixel rows of the cell the cursor's colour fills across.
    std::vector<bool> filled;
    for (int y = top; y < top + cellHeight; ++y) {
        int count = 0;
        for (int x = left; x < left + cellWidth; ++x) count += screenshot.pixel(x, y) == colour;
        // More than half the width counts as filled, so thin glyph strokes in the same colour do
        // not: in a cell 9 wide, 5 pixels fill a row and 4 do not.
        filled.push_back(count * 2 > cellWidth);
    }
    const auto rows = std::count(filled.begin(), filled.end(), true);
    if (rows == 0) return CursorLook::hidden;
    // At least four fifths of the height makes a block: 13 rows of 16 do, 12 do not.
    if (rows * 5 >= cellHeight * 4) return CursorLook::block;
    // An underline leaves the upper two thirds free, rows 0 to 9 of 16; find returns the end of
    // that range when no row in it is filled.
    const bool lowOnly = std::find(filled.begin(), filled.begin() + cellHeight * 2 / 3, true) ==
                         filled.begin() + cellHeight * 2 / 3;
    return lowOnly ? CursorLook::underline : CursorLook::other;
}

const char* nameOf(CursorLook look) {
    switch (look) {
        case CursorLook::hidden:
            return "no cursor";
        case CursorLook::underline:
            return "an underline cursor";
        case CursorLook::block:
            return "a block cursor";
        case CursorLook::other:
            break;
    }
    return "a cursor of another shape";
}

}  // namespace emulators
