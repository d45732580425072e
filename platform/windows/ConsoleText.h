#pragma once
#include <memory>
#include <string>

namespace windows {

// The part of bytes that is whole UTF-8 characters, as UTF-16; an
// unfinished character at the end stays in bytes for the next piece, and a
// malformed one becomes U+FFFD.
std::wstring takeWholeCharacters(std::string& bytes);

// While it lives, what the program writes to standard output and standard
// error (UTF-8) reaches the console, where they are the console, in UTF-16
// through WriteConsoleW: the console would read bytes in its own code page.
// Elsewhere (a file, a pipe) the bytes go out as they are.
class ConsoleText {
  public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    // Everything written so far is on the console once this returns; what
    // is written after goes to it as bytes.
    void finish();
    // Whether anything was written to the console (known once finished).
    bool printed() const;

  private:
    struct Relay;                   // the pipe's reader, on a thread of its own
    std::unique_ptr<Relay> relay_;  // none where neither stream is the console
    int streams_[2] = {-1, -1};     // the descriptors taken over, -1 where none
};

// Whether the handle is a console's (a screen buffer or the input).
bool isConsole(void* handle);

// Whether this process is the only one on its console: started from
// Explorer (a double-click, or a file dropped on it) rather than from a
// command prompt, its window closes when it ends.
bool aloneOnConsole();

// "Press any key to close this window.", and a wait for the key.
void waitBeforeClosing();

}  // namespace windows
