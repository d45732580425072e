/* The C peer of the whole-process benchmark: the same small ncurses program
 * as BrowsePeer.cpp, written in C as a terminal program usually is, so that
 * it loads no C++ runtime. It shows the screens it is given the way a curses
 * program would draw the browse screen: Space shows the next screen, Down
 * moves the cursor a row down, Home takes it back to the name field, a
 * printable character is echoed at the cursor, q leaves.
 *
 * Screens file: for each screen, the cursor's row and column (a byte each),
 * then 80 x 25 cells, each an attribute byte, a length byte and the glyph's
 * UTF-8 bytes. */
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { rows = 25, columns = 80, fieldRow = 4, fieldColumn = 24, glyphMax = 8 };

struct cell {
    unsigned char attribute;
    char glyph[glyphMax + 1];
};

struct screen {
    int row;
    int column;
    struct cell cells[rows * columns];
};

static unsigned char* readAll(const char* path, size_t* size) {
    FILE* in = fopen(path, "rb");
    if (in == NULL) return NULL;
    size_t capacity = 1 << 16;
    unsigned char* bytes = malloc(capacity);
    *size = 0;
    for (size_t got; bytes != NULL && (got = fread(bytes + *size, 1, capacity - *size, in)) > 0;) {
        *size += got;
        if (*size == capacity) bytes = realloc(bytes, capacity *= 2);
    }
    fclose(in);
    return bytes;
}

/* The screens in the file; their count in *count. */
static struct screen* readScreens(const char* path, size_t* count) {
    size_t size = 0;
    unsigned char* bytes = readAll(path, &size);
    struct screen* screens = NULL;
    *count = 0;
    if (bytes == NULL) return NULL;
    size_t at = 0;
#define NEXT() (at < size ? bytes[at++] : 0)
    while (at < size) {
        screens = realloc(screens, (*count + 1) * sizeof *screens);
        struct screen* screen = &screens[(*count)++];
        screen->row = NEXT();
        screen->column = NEXT();
        for (int i = 0; i < rows * columns; ++i) {
            struct cell* cell = &screen->cells[i];
            cell->attribute = NEXT();
            size_t length = NEXT();
            if (length > glyphMax) length = glyphMax;
            if (length > size - at) length = size - at;
            memcpy(cell->glyph, bytes + at, length);
            cell->glyph[length] = '\0';
            at += length;
        }
    }
#undef NEXT
    free(bytes);
    return screens;
}

/* The PC's colours in the terminal's order; bright foregrounds as colours
 * 8-15 where the terminal has them, as bold where it has eight. */
static const short ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static attr_t look(unsigned char attribute) {
    static char made[0x80];
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const short pair = (short)(1 + (attribute & 0x7F));
    const int bright = foreground >= 8;
    if (!made[pair - 1]) {
        init_pair(pair, (short)(ansi[foreground & 7] + (bright && COLORS >= 16 ? 8 : 0)),
                  ansi[background]);
        made[pair - 1] = 1;
    }
    return COLOR_PAIR(pair) | (bright && COLORS < 16 ? A_BOLD : 0);
}

/* The whole screen, or (after another) only the cells that differ from it,
 * as a program that rewrites the fields that changed. */
static void draw(const struct screen* screen, const struct screen* before) {
    for (int row = 0; row < rows; ++row) {
        int placed = 0;
        for (int column = 0; column < columns; ++column) {
            const struct cell* cell = &screen->cells[row * columns + column];
            if (before != NULL) {
                const struct cell* old = &before->cells[row * columns + column];
                if (old->attribute == cell->attribute && strcmp(old->glyph, cell->glyph) == 0) {
                    placed = 0;
                    continue;
                }
            }
            if (!placed) move(row, column);
            placed = 1;
            attrset(look(cell->attribute));
            addstr(cell->glyph);
        }
    }
    move(screen->row, screen->column);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: hofedit_peer_c SCREENS\n", stderr);
        return 2;
    }
    size_t count = 0;
    struct screen* screens = readScreens(argv[1], &count);
    if (count == 0) return 1;
    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    curs_set(0);
    size_t shown = 0;
    draw(&screens[shown], NULL);
    move(fieldRow, fieldColumn);
    refresh();
    for (;;) {
        const int key = getch();
        if (key == 'q' || key == ERR) break;
        int row = 0;
        int column = 0;
        getyx(stdscr, row, column);
        if (key == ' ') {
            const size_t before = shown;
            shown = (shown + 1) % count;
            draw(&screens[shown], &screens[before]);
            move(fieldRow, fieldColumn);
        } else if (key == KEY_DOWN) {
            move(row + 1 < rows ? row + 1 : fieldRow, column);
        } else if (key == KEY_HOME) {
            move(fieldRow, fieldColumn);
        } else if (key >= 0x20 && key < 0x7F) {
            attrset(look(0x1F));
            addch((chtype)key);
        }
        refresh();
    }
    endwin();
    free(screens);
    return 0;
}
