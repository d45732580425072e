#include "windows/ConsolePc.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <string>

#include "windows/ConsoleKeys.h"
#include "windows/ConsoleSinks.h"
#include "windows/ConsoleText.h"
#include "windows/WaveOutSink.h"

namespace windows {

namespace {

constexpr int columns = pc::TextVideo::columns;
constexpr int rows = pc::TextVideo::rows;

// What the console's control handler passes to the PC. The handler runs on
// a thread of the system's, so it only counts, wakes and (at the end) restores.
std::atomic<int> ctrlCPending{0};
std::atomic<int> ctrlBreakPending{0};
std::atomic<HANDLE> wakeEvent{nullptr};
std::atomic<ConsolePc*> activePc{nullptr};

BOOL WINAPI onControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
            ++ctrlCPending;
            break;
        case CTRL_BREAK_EVENT:
            ++ctrlBreakPending;
            break;
        default:
            // The console closes, or the user logs off or shuts down: the
            // process ends once this returns, so the console is put back first.
            if (ConsolePc* pc = activePc.load()) pc->restore();
            return FALSE;
    }
    if (HANDLE wake = wakeEvent.load()) SetEvent(wake);
    return TRUE;
}

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

[[noreturn]] void noConsole(const char* what) {
    throw NoConsole(std::string("hofedit: ") + what + " (Windows error " +
                    std::to_string(GetLastError()) + "); run it in a console window");
}

// The cursor's size in percent of the cell for the PC's start and end scan
// lines (of eight), 0 where the PC hides it.
int cursorSize(const pc::TextVideo& video) {
    if (!video.cursorVisible()) return 0;
    const int start = (video.cursorShape >> 8) & 0x1F;
    const int end = video.cursorShape & 0x1F;
    const int lines = end >= start ? std::min(end, 7) - std::min(start, 7) + 1 : 8;
    return std::clamp(lines * 100 / 8, 1, 100);
}

std::unique_ptr<sound::ToneSink> sinkFor(pc::SoundChoice sound, std::function<void()> ring,
                                         sound::ToneSink& fallback) {
    switch (sound) {
        case pc::SoundChoice::bell:
            return std::make_unique<ConsoleBellSink>(std::move(ring));
        case pc::SoundChoice::automatic:
        case pc::SoundChoice::speaker:
            return std::make_unique<WaveOutSink>(fallback);
        case pc::SoundChoice::off:
            break;
    }
    return std::make_unique<SilentSink>();
}

}  // namespace

ConsolePc::ConsolePc(pc::SoundChoice sound)
    // Without a sound device the tones keep their time and make no sound.
    : fallback_(std::make_unique<SilentSink>()),
      sink_(sinkFor(
          sound, [this] { ringBell(); }, *fallback_)) {
    soundThrough(*sink_);
    enter();
}

void ConsolePc::enter() {
    input_ = openConsole(L"CONIN$");
    if (input_ == INVALID_HANDLE_VALUE) noConsole("no console input");
    userScreen_ = openConsole(L"CONOUT$");
    if (userScreen_ == INVALID_HANDLE_VALUE) {
        CloseHandle(input_);
        noConsole("no console output");
    }
    DWORD mode = 0;
    if (!GetConsoleMode(input_, &mode)) {
        CloseHandle(input_);
        CloseHandle(userScreen_);
        noConsole("the console input cannot be read");
    }
    inputMode_ = mode;
    screen_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) {
        CloseHandle(input_);
        CloseHandle(userScreen_);
        noConsole("the console gives no screen buffer");
    }
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    wakeEvent = wake_;
    // The PC's screen is 80 x 25: the buffer is made that size where the
    // window allows, and is otherwise drawn in its top left corner.
    const SMALL_RECT window{0, 0, columns - 1, rows - 1};
    SetConsoleWindowInfo(screen_, TRUE, &window);
    SetConsoleScreenBufferSize(screen_, COORD{columns, rows});
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(screen_, &info)) {
        const DWORD all = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD written = 0;
        FillConsoleOutputCharacterW(screen_, L' ', all, COORD{0, 0}, &written);
        FillConsoleOutputAttribute(screen_, 0, all, COORD{0, 0}, &written);
    }
    // Raw input: no line editing, no echo, and Ctrl-C a key rather than a
    // signal; a resized window is told, so that the screen is drawn again.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT);
    SetConsoleMode(screen_, ENABLE_PROCESSED_OUTPUT);
    activePc = this;
    SetConsoleCtrlHandler(onControl, TRUE);
    if (!SetConsoleActiveScreenBuffer(screen_)) {
        const DWORD error = GetLastError();
        restore();
        SetLastError(error);
        noConsole("the console refuses a screen buffer of our own");
    }
    active_ = true;
}

ConsolePc::~ConsolePc() {
    restore();
}

void ConsolePc::restore() noexcept {
    const std::lock_guard lock(consoleMutex_);
    if (screen_ == nullptr) return;
    active_ = false;
    SetConsoleActiveScreenBuffer(userScreen_);
    SetConsoleMode(input_, inputMode_);
    SetConsoleCtrlHandler(onControl, FALSE);
    activePc = nullptr;
    CloseHandle(screen_);
    CloseHandle(userScreen_);
    CloseHandle(input_);
    screen_ = nullptr;
    userScreen_ = nullptr;
    input_ = nullptr;
}

void ConsolePc::readInput() {
    if (input_ == nullptr) return;
    for (;;) {
        DWORD count = 0;
        if (!GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return;
        std::array<INPUT_RECORD, 64> records{};
        DWORD got = 0;
        if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got))
            return;
        for (DWORD i = 0; i < got; ++i) {
            // A console that reflows or clears its buffer on a resize gets all of it again.
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) redrawAll();
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
            if (!event.bKeyDown) continue;
            const auto key = consoleKey({event.wVirtualScanCode, event.wVirtualKeyCode,
                                         static_cast<char16_t>(event.uChar.UnicodeChar),
                                         event.dwControlKeyState});
            if (!key) continue;
            for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) bufferKey(*key);
        }
    }
}

void ConsolePc::redrawAll() {
    const std::lock_guard lock(consoleMutex_);
    frames_.redrawAll();
    shownCursorSize_ = -1;
}

void ConsolePc::takeControlKeys() {
    for (int n = ctrlCPending.exchange(0); n > 0; --n) bufferKey(ctrlCKey());
    for (int n = ctrlBreakPending.exchange(0); n > 0; --n) bufferKey(ctrlBreakKey());
}

void ConsolePc::waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) {
    waitIn(*this, deadline, untilKey);
}

void ConsolePc::takeInput(bool) {
    takeControlKeys();
    readInput();
}

void ConsolePc::discardPendingInput() {
    if (input_ != nullptr) FlushConsoleInputBuffer(input_);
    ctrlCPending = 0;
    ctrlBreakPending = 0;
}

// A blinking cell on show changes at the next half cycle.
std::optional<ConsolePc::Clock::time_point> ConsolePc::nextWake(Clock::time_point now) const {
    if (!blinking_) return std::nullopt;
    return now + (blinkHalfCycle - (now - blinkOrigin_) % blinkHalfCycle);
}

// On the console's input and the control handler's event.
void ConsolePc::sleepUpTo(std::optional<std::chrono::milliseconds> longest) {
    const DWORD milliseconds = longest ? static_cast<DWORD>(longest->count()) : INFINITE;
    if (input_ == nullptr) {
        Sleep(milliseconds == INFINITE ? 100 : milliseconds);
        return;
    }
    const HANDLE handles[] = {input_, wake_};
    WaitForMultipleObjects(2, handles, FALSE, milliseconds);
}

bool ConsolePc::blinkHidden(Clock::time_point now) const {
    return ((now - blinkOrigin_) / blinkHalfCycle) % 2 == 1;
}

void ConsolePc::flushFrame() {
    const std::lock_guard lock(consoleMutex_);
    if (!active_) return;
    const pc::TextVideo& page = video();
    const bool hidden = blinkHidden(Clock::now());
    const pc::FrameDiff::Frame frame = frames_.next(page);
    const uint8_t* shown = frames_.shown();
    // The runs handed over, and where the blink phase turned, the blinking
    // cells, in one write of the rectangle that holds them: the console then
    // redraws them at once, with no half-drawn frame between. The cells
    // between them are rewritten as they are.
    pc::FrameDiff::Rectangle region = frame.bounds();
    for (const pc::FrameDiff::Run& run : frame.runs) noteBlinking(shown, run.row);
    if (hidden != blinkPhaseShown_) {
        for (pc::TextVideo::Rows left = blinkingRows_; left != 0; left &= left - 1) {
            const int row = std::countr_zero(left);
            for (int column = 0; column < columns; ++column) {
                if ((shown[(row * columns + column) * 2 + 1] & blinkBit) != 0)
                    region.add(row, column, column + 1);
            }
        }
        blinkPhaseShown_ = hidden;
    }
    blinking_ = blinkingRows_ != 0;
    if (!region.empty()) write(region, shown, hidden);
    if (frame.cursorMoved) {
        const auto cursor = page.cursor[0];
        SetConsoleCursorPosition(
            screen_, COORD{static_cast<SHORT>(std::min<int>(cursor.column, columns - 1)),
                           static_cast<SHORT>(std::min<int>(cursor.row, rows - 1))});
    }
    const int size = frame.cursorShapeChanged ? cursorSize(page) : shownCursorSize_;
    if (size != shownCursorSize_) {
        const CONSOLE_CURSOR_INFO info{static_cast<DWORD>(size == 0 ? 25 : size), size != 0};
        SetConsoleCursorInfo(screen_, &info);
        shownCursorSize_ = size;
    }
}

void ConsolePc::noteBlinking(const uint8_t* page, int row) {
    const pc::TextVideo::Rows bit = pc::TextVideo::Rows{1} << row;
    blinkingRows_ &= ~bit;
    for (int column = 0; column < columns; ++column) {
        if ((page[(row * columns + column) * 2 + 1] & blinkBit) == 0) continue;
        blinkingRows_ |= bit;
        return;
    }
}

void ConsolePc::write(const pc::FrameDiff::Rectangle& region, const uint8_t* page,
                      bool blinkHidden) {
    const int width = region.right - region.left;
    const int height = region.bottom - region.top;
    std::array<CHAR_INFO, cells> buffer{};
    for (int row = region.top; row < region.bottom; ++row) {
        for (int column = region.left; column < region.right; ++column) {
            const int at = (row * columns + column) * 2;
            const ConsoleCell cell = consoleCell(page[at], page[at + 1], blinkHidden);
            CHAR_INFO& info =
                buffer[static_cast<std::size_t>((row - region.top) * width + column - region.left)];
            info.Char.UnicodeChar = static_cast<wchar_t>(cell.glyph);
            info.Attributes = cell.attribute;
        }
    }
    SMALL_RECT rectangle{static_cast<SHORT>(region.left), static_cast<SHORT>(region.top),
                         static_cast<SHORT>(region.right - 1),
                         static_cast<SHORT>(region.bottom - 1)};
    WriteConsoleOutputW(screen_, buffer.data(),
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                        &rectangle);
}

void ConsolePc::ringBell() {
    const std::lock_guard lock(consoleMutex_);
    if (!active_) return;
    DWORD written = 0;
    WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
}

bool ConsolePc::standardInputIsConsole() const {
    return isConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool ConsolePc::standardOutputIsConsole() const {
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

void ConsolePc::writeRedirectedOutput(std::string_view text) {
    // A closed pipe or a full disk loses the output; the program goes on.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!text.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 16));
        if (!WriteFile(out, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace windows
