#pragma once
// What the PC's screen holds, and how a real terminal's screen is compared
// with it: as text with colours (read back from the terminal) and as pixels
// (from a screenshot, for terminals that cannot be read back).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "XvfbDisplay.h"
#include "pc/ScriptedPc.h"

namespace emulators {

struct PcScreen {
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    std::array<uint8_t, rows * columns> characters{};  // CP437
    std::array<uint8_t, rows * columns> attributes{};
    std::optional<int> cursorCell;  // row * columns + column, when shown
    uint16_t cursorShape = 0;       // start scan line << 8 | end scan line

    uint8_t character(int row, int column) const { return characters[row * columns + column]; }
    uint8_t attribute(int row, int column) const { return attributes[row * columns + column]; }
};

// Page 0 of the editor run on the scripted PC in a directory holding the
// file, once it waits for a key after the script has been typed.
PcScreen pcScreenAfter(const std::vector<uint8_t>& hallOfFame,
                       const std::function<void(pc::ScriptedPc&)>& script = {});

// What a window of columns x rows shows of the screen from the cell (top,
// left) on, at its own top left: where the screen goes on past an edge of the
// window, that edge's cells have their colours swapped (blinking kept), and
// a blank there whose neighbours along the edge are blank too (the corners
// aside) shows an arrow pointing out. The cells past the window are blanks,
// the cursor is moved with the rest (none where it falls outside).
PcScreen croppedTo(const PcScreen& screen, int columns, int rows, int top, int left);

// The colours every emulator in these tests is configured with: the PC's
// text palette, by PC colour number.
constexpr std::array<uint32_t, 16> pcPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// ANSI colour n (0-15) is PC colour pcColourOfAnsi(n): the low three bits are
// in the other order (ANSI 1 is red, PC 1 is blue).
int pcColourOfAnsi(int ansi);
// "#RRGGBB", for the emulators' configurations; the palette in ANSI order.
std::string colourText(uint32_t rgb);
std::string ansiColourText(int ansi);

// One cell of a terminal's screen as its remote control reports it. Colours
// are ANSI numbers (0-255), -1 for the terminal's default; a 24-bit colour of
// the PC's palette is the ANSI number that stands for it.
struct TerminalCell {
    char32_t character = U' ';
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool inverse = false;
};
using TerminalScreen = std::vector<std::vector<TerminalCell>>;

// Text with SGR colour sequences (kitty's get-text --ansi, xterm's print), one
// line a row; the line-drawing set (shifted in by SO or ESC ( 0) is read as
// the box characters it draws.
TerminalScreen parseAnsiScreen(const std::string& text);

// Cells where the terminal's screen differs from the PC's, described for a
// failure message; empty when they agree in character, colours and blink.
// Where bold is bright, bold with colour n (0-7) stands for colour n + 8.
// With singleLines, a single line may stand for a double one, as a terminal's
// line-drawing set has only single lines.
std::vector<std::string> cellDifferences(const TerminalScreen& shown, const PcScreen& expected,
                                         bool boldIsBright, bool singleLines = false);

// Cells whose colours in the screenshot differ from the PC's: each cell's
// background is its most frequent pixel, its foreground the palette colour
// whose blend with the background explains the other pixels best. The window
// must be the PC's 80 x 25 cells. The cursor's cell is left out.
std::vector<std::string> colourDifferences(const testing_support::Image& screenshot,
                                           const PcScreen& expected);

// The colour every emulator here draws its cursor in: none of the palette's.
// With the PC's palette the editor sets it to that of the cursor's cell.
constexpr uint32_t cursorColour = 0xFF8000;
// The PC's cursor colour: the foreground of the cell it stands on.
uint32_t pcCursorColour(const PcScreen& screen);
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double contrast(uint32_t a, uint32_t b);
enum class CursorLook { hidden, underline, block, other };
// What a terminal shows for the PC's cursor: one or two scan lines are an
// underline, anything taller a block.
CursorLook expectedCursorLook(const PcScreen& screen);
// The cursor in the screenshot, found at the PC's cursor cell by its colour.
CursorLook cursorLookIn(const testing_support::Image& screenshot, const PcScreen& screen,
                        uint32_t colour = cursorColour);
const char* nameOf(CursorLook look);

}  // namespace emulators
