/*
 * Runs a shell inside a private tmux server and lets a test type into it and read its screen.
 * Every action goes through tmux(), which builds a shell command line for the server's socket and
 * returns what it prints. Since keys return before the program has reacted, tests follow them with
 * waitFor or waitForGone.
 */
#include "TmuxSession.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {
std::atomic<int> sessions{0};
}

// A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
// added and the quoting opened again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) {
        if (ch == '\'') {
            quoted += "'\\''";
        } else {
            quoted += ch;
        }
    }
    return quoted + "'";
}

// The process id keeps test programs running side by side apart, the counter the sessions within
// one program.
TmuxSession::TmuxSession(const std::string& directory, int columns, int rows)
    : socket_("hofedit-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++)) {
    // With /dev/null as its configuration the server ignores the user's own settings. This comes
    // first, as the options below need a running server.
    tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
          std::to_string(rows), "-c", directory,
          "env -u COLORTERM PS1='$ ' LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color /bin/sh"});
    tmux({"set-option", "-g", "status", "off"});
    // Otherwise tmux would hold back an Escape for a moment to see whether it begins a longer key
    // sequence.
    tmux({"set-option", "-g", "escape-time", "0"});
    if (!waitFor("$"))
        throw std::runtime_error(
            "the shell in tmux did not start (scripts/install-deps.sh installs tmux)");
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) const {
    std::string line = "LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L " + shellQuote(socket_);
    for (const auto& argument : arguments) line += " " + shellQuote(argument);
    // Error messages are dropped, so a failed command shows up as empty output.
    line += " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run tmux");
    std::string output;
    char buffer[4096];
    while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    pclose(pipe);
    return output;
}

void TmuxSession::keys(std::initializer_list<std::string> names) {
    std::vector<std::string> arguments{"send-keys", "-t", "0"};
    arguments.insert(arguments.end(), names);
    tmux(arguments);
}

void TmuxSession::type(const std::string& text) {
    // With -l the text is taken literally: "Enter" is typed as five letters, not pressed as a key.
    tmux({"send-keys", "-t", "0", "-l", text});
}

void TmuxSession::command(const std::string& line) {
    type(line);
    keys({"Enter"});
}

std::vector<std::string> TmuxSession::screen(bool escapes) const {
    std::vector<std::string> arguments{"capture-pane", "-p", "-t", "0"};
    if (escapes) arguments.push_back("-e");
    std::istringstream in(tmux(arguments));
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

std::string TmuxSession::screenText() const {
    std::string text;
    for (const auto& row : screen()) text += row + "\n";
    return text;
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Rows are joined with line breaks, so a text that wraps onto the next row is not found.
        if (screenText().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool TmuxSession::waitForGone(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (screenText().find(text) == std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

}  // namespace testing_support
