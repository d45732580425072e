/* The least a Windows console program does to show a screen: the peer of
 * hofedit.exe's start under Wine. It opens the console, writes one 80 x 25
 * screen (the browse screen's last line among its words) with
 * WriteConsoleOutputW, and waits for a key. Built by bench/wine-startup.sh. */
#include <windows.h>

enum { columns = 80, rows = 25 };

static void put(CHAR_INFO *cells, int row, int column, const wchar_t *text, WORD attribute) {
    for (int i = 0; text[i] != 0 && column + i < columns; ++i) {
        cells[row * columns + column + i].Char.UnicodeChar = text[i];
        cells[row * columns + column + i].Attributes = attribute;
    }
}

int main(void) {
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (screen == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return 1;
    static CHAR_INFO cells[rows * columns];
    for (int i = 0; i < rows * columns; ++i) {
        cells[i].Char.UnicodeChar = L' ';
        cells[i].Attributes = 0x17;
    }
    put(cells, 0, 15, L"Hall of Fame Editor", 0x1E);
    put(cells, 24, 1, L"E - Edit Pilot    ESC - Exit    SPACEBAR - Next Pilot", 0x1F);
    SMALL_RECT area = {0, 0, columns - 1, rows - 1};
    if (!WriteConsoleOutputW(screen, cells, (COORD){columns, rows}, (COORD){0, 0}, &area)) return 1;
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    return 0;
}
