#include "windows/ConsoleText.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "windows/WideText.h"

namespace windows {

namespace {

HANDLE duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    const HANDLE self = GetCurrentProcess();
    return DuplicateHandle(self, handle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ? copy
                                                                                       : nullptr;
}

constexpr DWORD standardHandle(int stream) {
    return stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

std::FILE* streamOf(int descriptor) {
    return descriptor == 1 ? stdout : stderr;
}

void flushAll() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

// The length a UTF-8 lead byte announces; 1 for a byte that leads nothing.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    return 1;
}

void writeConsole(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
        if (!WriteConsoleW(console, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace

std::wstring takeWholeCharacters(std::string& bytes) {
    // Only the last three bytes can start a character that is not finished yet.
    std::size_t whole = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        if (sequenceLength(byte) > back) whole = bytes.size() - back;
        break;
    }
    std::wstring text = widen(std::string_view(bytes).substr(0, whole));
    bytes.erase(0, whole);
    return text;
}

// The pipe's reader: the streams' bytes onto the console as characters.
struct ConsoleText::Relay {
    HANDLE console = nullptr;  // where the text goes: the console of the streams
    HANDLE pipe = nullptr;     // the read end; the streams write into the other
    HANDLE thread = nullptr;
    bool printed = false;  // read once the thread has ended

    ~Relay() {
        if (pipe != nullptr) CloseHandle(pipe);
        if (console != nullptr) CloseHandle(console);
    }

    static DWORD WINAPI run(void* self) {
        static_cast<Relay*>(self)->relay();
        return 0;
    }

    void relay() {
        std::string pending;
        char buffer[4096];
        DWORD got = 0;
        // Ends when the last writer is gone.
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            pending.append(buffer, got);
            show(takeWholeCharacters(pending));
        }
        show(widen(pending));  // what was left unfinished, as U+FFFD
    }

    void show(std::wstring_view text) {
        if (text.empty()) return;
        printed = true;
        writeConsole(console, text);
    }
};

ConsoleText::ConsoleText() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool outIsConsole = isConsole(out), errIsConsole = isConsole(err);
    if (!outIsConsole && !errIsConsole) return;
    auto relay = std::make_unique<Relay>();
    relay->console = duplicate(outIsConsole ? out : err);
    HANDLE write = nullptr;
    if (relay->console == nullptr || !CreatePipe(&relay->pipe, &write, nullptr, 0)) return;
    const int writer = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_BINARY);
    if (writer < 0) {
        CloseHandle(write);
        return;
    }
    relay->thread = CreateThread(nullptr, 0, Relay::run, relay.get(), 0, nullptr);
    if (relay->thread == nullptr) {
        _close(writer);
        return;
    }
    flushAll();
    // Both streams into the one pipe keep their lines in the order written;
    // unbuffered, as they were on the console.
    int taken = 0;
    for (const int stream : {1, 2}) {
        if (!(stream == 1 ? outIsConsole : errIsConsole)) continue;
        if (_dup2(writer, stream) != 0) continue;
        std::setvbuf(streamOf(stream), nullptr, _IONBF, 0);
        streams_[taken++] = stream;
        // Whoever asks the system (the editor's PC) still finds the console there.
        SetStdHandle(standardHandle(stream), relay->console);
    }
    _close(writer);
    relay_ = std::move(relay);
}

ConsoleText::~ConsoleText() {
    finish();
}

void ConsoleText::finish() {
    if (!relay_ || relay_->thread == nullptr) return;
    flushAll();
    // The streams go to the console itself again; with the pipe's last
    // writer gone, the relay ends once it has shown everything.
    for (const int stream : streams_) {
        if (stream < 0) continue;
        const HANDLE console = duplicate(relay_->console);
        const int descriptor =
            console == nullptr ? -1
                               : _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
        if (descriptor < 0) {
            if (console != nullptr) CloseHandle(console);
            _close(stream);
        } else {
            _dup2(descriptor, stream);
            _close(descriptor);
        }
        SetStdHandle(standardHandle(stream), reinterpret_cast<HANDLE>(_get_osfhandle(stream)));
    }
    WaitForSingleObject(relay_->thread, INFINITE);
    CloseHandle(relay_->thread);
    relay_->thread = nullptr;
}

bool ConsoleText::printed() const {
    return relay_ && relay_->printed;
}

bool isConsole(void* handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

bool aloneOnConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void waitBeforeClosing() {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    const HANDLE out = CreateFileW(L"CONOUT$", access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE in = CreateFileW(L"CONIN$", access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) {
        writeConsole(out, L"Press any key to close this window.");
        // The key alone, not a line; keys typed before the prompt are no answer.
        SetConsoleMode(in, mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
        FlushConsoleInputBuffer(in);
        INPUT_RECORD event{};
        DWORD got = 0;
        while (ReadConsoleInputW(in, &event, 1, &got) && got == 1) {
            if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) continue;
            const WORD key = event.Event.KeyEvent.wVirtualKeyCode;
            // Shift, Ctrl, Alt and the locks alone are no key to the user.
            if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
                key == VK_NUMLOCK || key == VK_SCROLL)
                continue;
            break;
        }
        SetConsoleMode(in, mode);
    }
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
}

}  // namespace windows
