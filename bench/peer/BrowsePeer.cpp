// The peer of the whole-process benchmark: a small ncurses program that shows
// the screens it is given (cells and colours, as the benchmark recorded them
// from the editor) the way a curses program would draw the browse screen.
// Space shows the next screen, Down moves the cursor a row down, Home takes
// it back to the name field, a printable character is echoed at the cursor,
// q leaves.
//
// Screens file: for each screen, the cursor's row and column (a byte each),
// then 80 x 25 cells, each an attribute byte, a length byte and the glyph's
// UTF-8 bytes.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int rows = 25;
constexpr int columns = 80;
constexpr int fieldRow = 4;
constexpr int fieldColumn = 24;

struct Cell {
    unsigned char attribute = 0;
    std::string glyph;
};

struct Screen {
    int row = 0;
    int column = 0;
    std::vector<Cell> cells;
};

std::vector<Screen> readScreens(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Screen> screens;
    std::size_t at = 0;
    const auto next = [&] {
        return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : 0;
    };
    while (at < bytes.size()) {
        Screen screen;
        screen.row = next();
        screen.column = next();
        for (int i = 0; i < rows * columns; ++i) {
            Cell cell;
            cell.attribute = next();
            const std::size_t length = next();
            cell.glyph = bytes.substr(at, length);
            at += length;
            screen.cells.push_back(cell);
        }
        screens.push_back(screen);
    }
    return screens;
}

// The PC's colours in the terminal's order; bright foregrounds as colours
// 8-15 where the terminal has them, as bold where it has eight.
constexpr short ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

attr_t look(unsigned char attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const short pair = static_cast<short>(1 + (attribute & 0x7F));
    const bool bright = foreground >= 8;
    static bool made[0x80] = {};
    if (!made[pair - 1]) {
        const short fg =
            static_cast<short>(ansi[foreground & 7] + (bright && COLORS >= 16 ? 8 : 0));
        init_pair(pair, fg, ansi[background]);
        made[pair - 1] = true;
    }
    return COLOR_PAIR(pair) | (bright && COLORS < 16 ? A_BOLD : 0);
}

// The whole screen, or (after another) only the cells that differ from it,
// as a program that rewrites the fields that changed.
void draw(const Screen& screen, const Screen* before = nullptr) {
    for (int row = 0; row < rows; ++row) {
        bool placed = false;
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = screen.cells[row * columns + column];
            if (before != nullptr) {
                const Cell& old = before->cells[row * columns + column];
                if (old.attribute == cell.attribute && old.glyph == cell.glyph) {
                    placed = false;
                    continue;
                }
            }
            if (!placed) move(row, column);
            placed = true;
            attrset(look(cell.attribute));
            addstr(cell.glyph.c_str());
        }
    }
    move(screen.row, screen.column);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: hofedit_peer SCREENS\n", stderr);
        return 2;
    }
    const std::vector<Screen> screens = readScreens(argv[1]);
    if (screens.empty()) return 1;
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    curs_set(0);
    std::size_t shown = 0;
    draw(screens[shown]);
    move(fieldRow, fieldColumn);
    refresh();
    for (;;) {
        const int key = getch();
        if (key == 'q' || key == ERR) break;
        int row = 0;
        int column = 0;
        getyx(stdscr, row, column);
        if (key == ' ') {
            const std::size_t before = shown;
            shown = (shown + 1) % screens.size();
            draw(screens[shown], &screens[before]);
            move(fieldRow, fieldColumn);
        } else if (key == KEY_DOWN) {
            move(row + 1 < rows ? row + 1 : fieldRow, column);
        } else if (key == KEY_HOME) {
            move(fieldRow, fieldColumn);
        } else if (key >= 0x20 && key < 0x7F) {
            attrset(look(0x1F));
            addch(static_cast<chtype>(key));
        }
        refresh();
    }
    endwin();
    return 0;
}
