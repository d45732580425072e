/*
 * Runs the editor inside a real terminal emulator, with a home and work directory of its own, and
 * lets a test see what its window shows. The constructor writes the emulator's configuration and
 * starts it on a shell script; openWindow must then succeed before any key or screenshot, because
 * it finds and stores the window they need. The waiting methods poll a screenshot or the screen's
 * text against the expected PC screen and hand back the last result at the timeout, so the test
 * itself decides what is a failure. The script reports through files in the work directory: exit
 * status, error output and the saved HALLFAME.
 */
#include "EmulatorSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <thread>

#include "QuietSound.h"
#include "TmuxSession.h"

namespace emulators {

namespace {

using testing_support::shellQuote;

const std::string editor = HOFEDIT_BINARY;
// One font and size go into all three configurations.
const std::string font = "DejaVu Sans Mono";
constexpr int fontSize = 11;

// Creates the parent folders first, since an ofstream makes the file but not the folders above it.
void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so log() and errorOutput() can be used in
// a failure message at any moment.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// X resources, read through XENVIRONMENT (set in the session's environment).
std::vector<std::string> xtermCommand(const std::string& home, const std::string& script,
                                      const SessionOptions& options) {
    // The prefix home/screen and the chord Ctrl+Shift+F12 are one half of an agreement with
    // readScreen, which presses that chord and looks for files of that name. Change them in both
    // places.
    std::string resources = "XTerm*faceName: " + font +
                            "\nXTerm*faceSize: " + std::to_string(fontSize) +
                            "\nXTerm*internalBorder: 0\nXTerm*scrollBar: false\n"
                            "XTerm*cursorBlink: never\n"
                            // A key the editor never sees writes the screen, colours
                            // included, to a file: xterm's read-back.
                            "XTerm*printFileImmediate: " +
                            home +
                            "/screen\nXTerm*printModeImmediate: 2\n"
                            "XTerm*printOptsImmediate: 1\n"
                            "XTerm*VT100.translations: #override Ctrl Shift <Key>F12: "
                            "print-immediate()\n";
    if (options.windowOps) resources += "XTerm*allowWindowOps: true\n";
    // Fixes the 16 colours and the cursor's for the screenshots to be compared with. With
    // ownColours the emulator keeps its defaults, and the PC's colours have to come from the
    // editor.
    if (!options.ownColours) {
        resources +=
            "XTerm*background: #000000\nXTerm*foreground: #AAAAAA\n"
            "XTerm*boldColors: true\nXTerm*cursorColor: " +
            colourText(cursorColour) + "\n";
        for (int n = 0; n < 16; ++n) {
            resources += "XTerm*color" + std::to_string(n) + ": " + ansiColourText(n) + "\n";
        }
    }
    // The constructor points XENVIRONMENT at this very path.
    writeText(home + "/Xresources", resources);
    // The geometry counts cells, not pixels: rows = 24 gives 80x24+0+0, a window in the top left
    // corner.
    return {"xterm", "-geometry", "80x" + std::to_string(options.rows) + "+0+0", "-e", "/bin/sh",
            "-c",    script};
}

// The socket named here is the one readScreen and windowCells talk to, and kitty answers on it
// only because the configuration allows remote control.
std::vector<std::string> kittyCommand(const std::string& home, const std::string& script,
                                      const SessionOptions& options) {
    // The "c" suffix makes the initial size a number of cells. With defaultSize both size lines
    // are left out, and since no earlier size is remembered, kitty opens at its built-in default.
    std::string config = "font_family " + font + "\nfont_size " + std::to_string(fontSize) +
                         "\nremember_window_size no\n" +
                         (options.defaultSize ? std::string()
                                              : "initial_window_width 80c\ninitial_window_height " +
                                                    std::to_string(options.rows) + "c\n") +
                         "window_padding_width 0\n"
                         "placement_strategy top-left\nallow_remote_control yes\n"
                         "shell_integration disabled\nupdate_check_interval 0\n"
                         "enable_audio_bell no\ncursor_blink_interval 0\n"
                         "confirm_os_window_close 0\nlinux_display_server x11\n";
    if (!options.ownColours) {
        config +=
            "foreground #AAAAAA\nbackground #000000\ncursor " + colourText(cursorColour) + "\n";
        for (int n = 0; n < 16; ++n)
            config += "color" + std::to_string(n) + " " + ansiColourText(n) + "\n";
    }
    writeText(home + "/.config/kitty/kitty.conf", config);
    return {"kitty",
            "--config",
            home + "/.config/kitty/kitty.conf",
            "--listen-on",
            "unix:" + home + "/kitty.socket",
            "/bin/sh",
            "-c",
            script};
}

std::vector<std::string> alacrittyCommand(const std::string& home, const std::string& script,
                                          const SessionOptions& options) {
    // In the order of the ANSI colour numbers, so the index is the number: entry 4 is blue, and 4
    // + 8 = 12 its bright form.
    const char* names[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    // This is YAML, so the spaces inside the strings carry the nesting and must be kept.
    std::string config =
        "window:\n  dimensions: {columns: 80, lines: " + std::to_string(options.rows) +
        "}\n  padding: {x: 0, y: 0}\n"
        "  position: {x: 0, y: 0}\nfont:\n  normal: {family: " +
        font + "}\n  size: " + std::to_string(fontSize) +
        "\ncursor:\n  blinking: Never\ndraw_bold_text_with_bright_colors: false\n";
    if (!options.ownColours) {
        config +=
            "colors:\n  primary: {background: '#000000', foreground: '#AAAAAA'}\n"
            "  cursor: {text: CellBackground, cursor: '" +
            colourText(cursorColour) + "'}\n";
    }
    // Continues the "colors:" block begun just above, so it must stay behind it and be skipped
    // under the same condition: without that parent the indented entries would belong to another
    // section.
    for (int bright = 0; bright < 2 && !options.ownColours; ++bright) {
        config += bright ? "  bright:\n" : "  normal:\n";
        for (int n = 0; n < 8; ++n) {
            config +=
                std::string("    ") + names[n] + ": '" + ansiColourText(n + 8 * bright) + "'\n";
        }
    }
    writeText(home + "/.config/alacritty/alacritty.yml", config);
    return {"alacritty", "--config-file", home + "/.config/alacritty/alacritty.yml",
            "-e",        "/bin/sh",       "-c",
            script};
}

// Where a test keeps what a person may want to look at after the run.
std::string outputPath(const std::string& what) {
    // Null outside a running test, so screenshots can be kept only from within one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests have slashes in their names, which would be read as folders:
    // Emulators/EmulatorTest and Name/kitty with "browse" become
    // Emulators-EmulatorTest.Name-kitty-browse.png.
    for (char& ch : name) {
        if (ch == '/') ch = '-';
    }
    const std::string folder = std::string(HOFEDIT_TEST_OUTPUT_DIR) + "/emulators";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + "-" + what + ".png";
}

}  // namespace

// Debian 12's xterm (379) and alacritty (0.11) predate the keyboard protocol.
// kitty's entry has Tc; alacritty sets COLORTERM=truecolor; xterm says neither.
const Emulator xterm{"xterm", "xterm", false, true, false, xtermCommand};
// Sessions recognise their emulator by the address of these objects, so pass the object itself: a
// copy of kitty would be refused by readScreen and windowCells.
const Emulator kitty{"kitty", "kitty", true, false, true, kittyCommand};
const Emulator alacritty{"alacritty", "alacritty", false, false, true, alacrittyCommand};

namespace {

// Looks for exactly this entry; another value of COLORTERM does not count.
bool toldDirectColour(const std::vector<std::string>& environment) {
    return std::find(environment.begin(), environment.end(), "COLORTERM=truecolor") !=
           environment.end();
}

}  // namespace

// Everything the emulator reads at its start has to be on disk before the child process is made in
// the last line. pcPalette_ notes whether the editor is told, by the emulator or by either
// environment, that it can use direct colour; waitForCursor picks the colour to look for by it.
EmulatorSession::EmulatorSession(const Emulator& emulator, const std::vector<uint8_t>& hallOfFame,
                                 const SessionOptions& options)
    : emulator_(emulator),
      pcPalette_(emulator.directColour || toldDirectColour(options.editorEnvironment) ||
                 toldDirectColour(options.terminalEnvironment)),
      rows_(options.rows) {
    const std::string home = dir_.file("home");
    const std::string work = dir_.file("work");
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home + "/runtime");
    // A runtime directory under XDG_RUNTIME_DIR is to be open to its owner alone.
    chmod((home + "/runtime").c_str(), 0700);
    testing_support::writeBytes(work + "/HALLFAME", hallOfFame);

    // Set through env, these reach the editor alone, as ESCDELAY=2000 does; terminalEnvironment
    // goes to the emulator, and the editor inherits it. Each is quoted because the whole script
    // passes through sh -c.
    std::string prefix;
    for (const auto& variable : options.editorEnvironment) prefix += shellQuote(variable) + " ";
    // The status goes into place in one step, so a reader never sees half of it.
    const std::string script = "cd " + shellQuote(work) + " && env " + prefix + shellQuote(editor) +
                               " " + testing_support::quietSound +
                               " 2>err.txt; echo $? >status.part; mv status.part status; " +
                               options.afterwards;
    // A layout with é on a key of its own: xdotool would otherwise bind it to a
    // spare key for a moment, and a terminal that reads the changed keymap late
    // drops the next character.
    display_.run({"setxkbmap", "fr"});
    testing_support::Launch launch;
    // Writes the configuration file as well as returning the arguments, so it has to run before
    // the launch.
    launch.argv = emulator.commandLine(home, script, options);
    std::vector<std::string> environment{
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "XDG_STATE_HOME=" + home + "/.local/state",  // the editor's history
        "XDG_RUNTIME_DIR=" + home + "/runtime",
        "KITTY_CONFIG_DIRECTORY=" + home + "/.config/kitty",
        "XENVIRONMENT=" + home + "/Xresources",
        // No GPU here: Mesa's software renderer draws for the OpenGL terminals.
        "LIBGL_ALWAYS_SOFTWARE=1",
        "WINIT_UNIX_BACKEND=x11",
    };
    environment.insert(environment.end(), options.terminalEnvironment.begin(),
                       options.terminalEnvironment.end());
    launch.environment = display_.environment(environment);
    launch.directory = work;
    launch.output = dir_.file("emulator.log");
    terminal_ = std::make_unique<testing_support::ChildProcess>(launch);
}

EmulatorSession::~EmulatorSession() = default;

// Returns nothing on success and an explanation on failure, which is why the tests assert that the
// result is false. Keys go to the window that has the focus, so call it before typing.
std::optional<std::string> EmulatorSession::openWindow() {
    constexpr auto timeout = std::chrono::seconds(30);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::string> window;
    // An emulator that dies early ends the wait at once instead of using up the 30 seconds.
    while (!(window = display_.findWindow(emulator_.windowClass)) && terminal_->running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window) {
        // Has a value only if the process has ended, which tells a crash at the start from a
        // window that never came.
        const auto status = terminal_->status();
        const std::string what =
            status ? " ended with status " + std::to_string(*status) + " before it opened a window"
                   : " opened no window within 30 s";
        return emulator_.name + what + " on " + display_.name() +
               ". kitty and alacritty need OpenGL 3.3, from Mesa's llvmpipe (libgl1-mesa-dri, "
               "which scripts/install-deps.sh installs). Its output:\n" +
               log();
    }
    window_ = *window;
    display_.focus(window_);
    return std::nullopt;
}

// Compares the picture alone, so it works for all three emulators. An empty result means a match;
// otherwise it holds the differences of the last look. The comparison comes before the clock is
// checked, so even a zero timeout gets one look.
std::vector<std::string> EmulatorSession::waitForColours(const PcScreen& expected,
                                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto differences = colourDifferences(display_.screenshot(window_), expected);
        if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Compares the characters as text too, so it needs an emulator that readScreen supports. One xterm
// read may itself wait 5 seconds, so the call can outlast its timeout by that much.
std::vector<std::string> EmulatorSession::waitForCells(const PcScreen& expected,
                                                       std::chrono::milliseconds timeout,
                                                       bool singleLines) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<std::string> differences;
        // A failed read counts as a difference and is tried again, xterm's missing screen file
        // included. The logic_error for an emulator without read-back is not caught here: waiting
        // would not help.
        try {
            differences =
                cellDifferences(readScreen(), expected, emulator_.boldIsBright, singleLines);
        } catch (const std::runtime_error& error) {
            // kitty opens its window before it listens on the socket.
            differences = {error.what()};
        }
        if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Returns the last look seen, wanted or not, so that the test can name both in its message.
CursorLook EmulatorSession::waitForCursor(const PcScreen& screen,
                                          std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const CursorLook wanted = expectedCursorLook(screen);
    // With the PC's palette the cursor has the colour the PC screen gives it at that place;
    // otherwise it has the one colour written into the configuration.
    const uint32_t colour = pcPalette_ ? pcCursorColour(screen) : cursorColour;
    for (;;) {
        const CursorLook look = cursorLookIn(display_.screenshot(window_), screen, colour);
        if (look == wanted || std::chrono::steady_clock::now() >= deadline) return look;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TerminalScreen EmulatorSession::readScreen() const {
    if (&emulator_ == &kitty) {
        // Over the socket this kitty listens on.
        return parseAnsiScreen(
            display_.run({"kitty", "@", "--to", "unix:" + dir_.file("home/kitty.socket"),
                          "get-text", "--ansi"}));
    }
    if (&emulator_ != &xterm) throw std::logic_error(emulator_.name + " cannot be read back");
    // xterm names the file after the prefix and the time, and writes it while
    // the key is handled: it is whole once all its rows are there.
    const std::filesystem::path home = dir_.file("home");
    // Goes to the focused window, so openWindow must have run.
    display_.keys({"ctrl+shift+F12"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        for (const auto& entry : std::filesystem::directory_iterator(home)) {
            const std::string name = entry.path().filename().string();
            // True only for names that begin with "screen"; Xresources and the folders in home are
            // passed over.
            if (name.rfind("screen", 0) != 0) continue;
            const std::string text = readText(entry.path().string());
            // A window of 24 rows needs 24 line ends; with fewer the file is still being written
            // and is looked at again 20 ms later.
            if (std::count(text.begin(), text.end(), '\n') >= rows_) {
                // Removed so that the next read cannot take this old screen for the new one. The
                // loop is left right after, so the directory iterator is not used again.
                std::filesystem::remove(entry.path());
                return parseAnsiScreen(text);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    // A runtime_error, so that waitForCells takes it as one more failed try.
    throw std::runtime_error("xterm wrote no screen file");
}

// Gives columns first, then rows, both in cells. Nothing comes back while kitty is not yet
// answering, so callers ask again.
std::optional<std::pair<int, int>> EmulatorSession::windowCells() const {
    if (&emulator_ != &kitty) throw std::logic_error(emulator_.name + " cannot tell its size");
    try {
        const std::string windows =
            display_.run({"kitty", "@", "--to", "unix:" + dir_.file("home/kitty.socket"), "ls"});
        std::smatch columns;
        std::smatch lines;
        // Takes the first match of each in kitty's JSON listing, enough for a session with one
        // window: "columns": 71 yields 71.
        if (!std::regex_search(windows, columns, std::regex("\"columns\": *([0-9]+)")) ||
            !std::regex_search(windows, lines, std::regex("\"lines\": *([0-9]+)")))
            return std::nullopt;
        return std::pair(std::stoi(columns[1]), std::stoi(lines[1]));
    } catch (const std::runtime_error&) {
        return std::nullopt;  // not listening yet
    }
}

// Width and height are pixels, so callers work them out from a screenshot. With --sync xdotool
// returns once the size has changed, not once the editor has redrawn; wait for the screen after
// it.
void EmulatorSession::resizeWindow(int width, int height) const {
    display_.run({"xdotool", "windowsize", "--sync", window_, std::to_string(width),
                  std::to_string(height)});
}

void EmulatorSession::keepScreenshot(const std::string& what) const {
    const std::string path = outputPath(what);
    display_.savePng(window_, path);
    std::cout << "screenshot of " << emulator_.name << ": " << path << std::endl;
}

// The status is the script's, so a shell failure shows here too, such as 127 when the editor
// cannot be found. stoi stops at the line end that echo adds. At the timeout the result is empty,
// which never equals 0. The emulator may still be open, running the afterwards commands.
std::optional<int> EmulatorSession::waitForExit(std::chrono::milliseconds timeout) const {
    const auto status = waitForFile("status", timeout);
    return status ? std::optional<int>(std::stoi(*status)) : std::nullopt;
}

// A file counts as ready as soon as it exists, so whatever writes one with content must build it
// under another name and move it into place, as the script does with status.part. The name is
// relative to the work directory.
std::optional<std::string> EmulatorSession::waitForFile(const std::string& name,
                                                        std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string path = dir_.file("work/" + name);
    do {
        if (std::filesystem::exists(path)) return readText(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Reads the disk as it is now; for the final result call it after waitForExit.
std::vector<uint8_t> EmulatorSession::file() const {
    return testing_support::readBytes(dir_.file("work/HALLFAME"));
}

// The script sends the editor's error stream to this file, so it appears neither in the window nor
// in log().
std::string EmulatorSession::errorOutput() const {
    return readText(dir_.file("work/err.txt"));
}

// What the emulator itself printed, for messages when a window or screen fails to appear.
std::string EmulatorSession::log() const {
    return readText(dir_.file("emulator.log"));
}

}  // namespace emulators
