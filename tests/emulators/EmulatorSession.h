#pragma once
// The built editor in a real terminal emulator on an X server of the test's
// own, typed at through real key events.
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "PcScreen.h"
#include "TempDir.h"
#include "XvfbDisplay.h"

namespace emulators {

struct SessionOptions {
    std::vector<std::string> editorEnvironment{};    // "NAME=value" for the editor alone
    std::vector<std::string> terminalEnvironment{};  // for the emulator, so the editor too
    std::string afterwards{};  // shell commands run in the terminal once the editor has ended
    bool ownColours = false;   // the emulator's own palette and cursor, not the PC's
    int rows = 25;             // of the window at start
    bool windowOps = false;    // xterm lets programs resize its window (allowWindowOps)
    bool defaultSize = false;  // kitty's window as it opens by default, not 80 x rows
};

struct Emulator {
    std::string name;
    std::string windowClass;  // as xdotool searches for it
    bool keyboardProtocol;    // it answers the kitty keyboard protocol's query
    bool boldIsBright;  // bold with colours 0-7 shows 8-15, as terminfo's 8-colour entries assume
    // It says it takes 24-bit colour (its terminfo entry, or COLORTERM in its
    // shells), so the editor draws in the PC's palette by default.
    bool directColour;
    // Writes the emulator's configuration under home and gives the command
    // line that runs the shell script in it, in a window of 80 columns and
    // the options' rows; with the PC's palette and a cursor of none of its
    // colours, or with the emulator's own colours.
    std::vector<std::string> (*commandLine)(const std::string& home, const std::string& script,
                                            const SessionOptions& options);
};

// Test names and failure messages show the emulator by name.
inline void PrintTo(const Emulator* emulator, std::ostream* out) {
    *out << emulator->name;
}

extern const Emulator xterm;
extern const Emulator kitty;
extern const Emulator alacritty;

class EmulatorSession {
  public:
    // Starts the emulator running the editor in a directory holding the file,
    // in a UTF-8 locale unless the options say otherwise.
    EmulatorSession(const Emulator& emulator, const std::vector<uint8_t>& hallOfFame,
                    const SessionOptions& options = {});
    ~EmulatorSession();
    EmulatorSession(const EmulatorSession&) = delete;
    EmulatorSession& operator=(const EmulatorSession&) = delete;

    // Waits for the window and gives it the focus; the reason when it does not come.
    std::optional<std::string> openWindow();
    // Polls the window until its colours are the screen's; the differences left on timeout.
    std::vector<std::string> waitForColours(const PcScreen& expected,
                                            std::chrono::milliseconds timeout);
    // Polls the read-back text until it is the screen's; the differences left on timeout.
    std::vector<std::string> waitForCells(const PcScreen& expected,
                                          std::chrono::milliseconds timeout,
                                          bool singleLines = false);
    // Polls the window until its cursor looks as the screen's should; the look left on timeout.
    CursorLook waitForCursor(const PcScreen& screen, std::chrono::milliseconds timeout) const;
    // kitty's through its remote control, xterm's through its print-immediate action.
    TerminalScreen readScreen() const;
    // kitty's window in cells (columns, rows), through its remote control.
    std::optional<std::pair<int, int>> windowCells() const;

    testing_support::Image screenshot() const { return display_.screenshot(window_); }
    // Resizes the window as a user dragging its corner would.
    void resizeWindow(int width, int height) const;

    // Keeps a screenshot with the test's output and says where.
    void keepScreenshot(const std::string& what) const;

    // The editor's exit status, once its shell has written it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout) const;
    // A file of the editor's directory, once it is there.
    std::optional<std::string> waitForFile(const std::string& name,
                                           std::chrono::milliseconds timeout) const;
    std::vector<uint8_t> file() const;
    std::string errorOutput() const;  // the editor's standard error
    std::string log() const;          // the emulator's own output

    const testing_support::XvfbDisplay& display() const { return display_; }

  private:
    const Emulator& emulator_;
    bool pcPalette_;  // the editor draws in the PC's palette, its cursor in its cell's colour
    int rows_;        // of the window as opened
    // Torn down in reverse: the emulator, then its X server, then the files.
    testing_support::TempDir dir_;
    testing_support::XvfbDisplay display_;
    std::unique_ptr<testing_support::ChildProcess> terminal_;
    std::string window_;
};

}  // namespace emulators
