/*
 * Starts a private X server and drives its clients with command-line tools. The constructor
 * returns only once the server has reported its display number through a pipe, since the later
 * commands need it in DISPLAY. They all take their launch settings from client; run throws on a
 * failing status, while findWindow takes one as no match. Pictures go from xwd through a scratch
 * file to xwdtopnm, then to parsePpm or pnmtopng.
 */
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "TempDir.h"

namespace testing_support {

namespace {

const char* const missingTools =
    " (scripts/install-deps.sh installs xvfb, xdotool, x11-xkb-utils, x11-apps and netpbm)";

// The display number Xvfb writes once it accepts clients; empty when it ends first.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls in steps of 100 ms, so the deadline is checked even while nothing arrives; a failed
    // poll is simply tried again.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char ch;
        // End of file means that no process holds the write end any more, so no number will come.
        if (read(fd, &ch, 1) != 1) break;
        if (ch == '\n') return number;
        number += ch;
    }
    // Digits without their closing newline are dropped, as the number may be incomplete.
    return {};
}

// Takes a text header followed by raw RGB bytes. For "P6\n2 1\n255\n" reading stops at offset 10,
// the pixels start at 11, and 2 * 1 * 3 = 6 bytes must follow.
Image parsePpm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // A header field that cannot be read leaves a zero here or in a later one, so this check
    // catches it as well. A maximum of 255 means one byte per channel.
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) {
        throw std::runtime_error("xwdtopnm gave no 8-bit colour picture");
    }
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;  // one blank follows
    Image image{width, height, {}};
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    if (bytes.size() < start + size) throw std::runtime_error("xwdtopnm's picture is cut short");
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                     bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return image;
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    int ready[2];
    // Close-on-exec keeps the read end out of programs started later. The server does need the
    // write end, under the number given in its arguments, hence keepOpen below.
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Launch launch;
    // -displayfd picks a free display number itself, so tests can run side by side.
    // -r: no autorepeat. A key is pressed and released 10 ms apart, but a
    // loaded machine can hold up the server between the two for longer than
    // the repeat delay, and the key would then arrive twice or more.
    launch.argv = {
        "Xvfb",      "-displayfd", std::to_string(ready[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset",
        "-r"};
    launch.environment = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")};
    launch.keepOpen = ready[1];
    // The pipe ends are plain ints here, so a failed launch has to close them by hand.
    try {
        server_ = std::make_unique<ChildProcess>(launch);
    } catch (...) {
        close(ready[0]);
        close(ready[1]);
        throw;
    }
    // Must come before the read: with this copy of the write end open, a server that died early
    // would give no end of file and the wait would last the full 20 seconds.
    close(ready[1]);
    const std::string number = readDisplayNumber(ready[0], std::chrono::seconds(20));
    close(ready[0]);
    // A throw from here still destroys server_, which is already a complete member, though the
    // destructor of XvfbDisplay does not run.
    if (number.empty()) {
        throw std::runtime_error(std::string("Xvfb did not start") + missingTools);
    }
    name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() = default;

std::vector<std::string> XvfbDisplay::environment(const std::vector<std::string>& extra) const {
    // xdotool reads the text it types in the locale's character set.
    std::vector<std::string> variables{"DISPLAY=" + name_, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    // Variables that are unset are left out rather than passed on empty.
    for (const char* inherited : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(inherited)) {
            variables.push_back(std::string(inherited) + "=" + value);
        }
    }
    for (const auto& entry : extra) {
        // An entry given replaces the one of that name.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        // The name compared includes its '=', so PATH= does not remove a variable that merely
        // starts with PATH. Of two extra entries with one name, the later wins.
        std::erase_if(variables, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        variables.push_back(entry);
    }
    return variables;
}

Launch XvfbDisplay::client(const std::vector<std::string>& argv) const {
    Launch launch;
    launch.argv = argv;
    launch.environment = environment();
    return launch;
}

// Returns standard output byte for byte as a string, which xwd and savePng rely on for binary
// pictures. argv must not be empty, since argv[0] names the program in the error.
std::string XvfbDisplay::run(const std::vector<std::string>& argv) const {
    std::string error;
    const auto result = runCommand(client(argv), &error);
    if (result.status != 0) {
        throw std::runtime_error(argv[0] + " failed with status " + std::to_string(result.status) +
                                 missingTools + ": " + error);
    }
    return result.output;
}

std::optional<std::string> XvfbDisplay::findWindow(const std::string& windowClass) const {
    // xdotool search ends with status 1 while nothing matches.
    const auto found =
        runCommand(client({"xdotool", "search", "--onlyvisible", "--class", windowClass}));
    if (found.status != 0 || found.output.empty()) return std::nullopt;
    // Matches come one a line; without a newline the whole output is taken.
    return found.output.substr(0, found.output.find('\n'));
}

void XvfbDisplay::focus(const std::string& window) const {
    // With --sync the command waits for the focus to change, so keys sent next reach this window.
    run({"xdotool", "windowfocus", "--sync", window});
}

void XvfbDisplay::keys(std::initializer_list<std::string> names) const {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
    argv.insert(argv.end(), names);
    run(argv);
}

void XvfbDisplay::type(const std::string& text) const {
    run({"xdotool", "type", "--delay", "20", text});
}

std::string XvfbDisplay::xwd(const std::string& window) const {
    TempDir scratch;
    // The dump goes through a file because run offers no way to feed a command's input; scratch
    // lives until the conversion has returned.
    writeText(scratch.file("window.xwd"), run({"xwd", "-silent", "-nobdrs", "-id", window}));
    return run({"xwdtopnm", scratch.file("window.xwd")});
}

Image XvfbDisplay::screenshot(const std::string& window) const {
    return parsePpm(xwd(window));
}

void XvfbDisplay::savePng(const std::string& window, const std::string& path) const {
    TempDir scratch;
    // Uses the converted picture as it is, without the header checks of parsePpm.
    writeText(scratch.file("window.ppm"), xwd(window));
    writeText(path, run({"pnmtopng", scratch.file("window.ppm")}));
}

}  // namespace testing_support
