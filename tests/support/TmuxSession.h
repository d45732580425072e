#pragma once
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// A tmux server of the test's own (its own socket), with one 80 x 25 window
// running a plain shell in the given directory. Torn down with the object.
class TmuxSession {
  public:
    explicit TmuxSession(const std::string& directory, int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux name ("Escape", "F1", "Space", "BTab", "C-Left" ...).
    void keys(std::initializer_list<std::string> names);
    // Text typed as it stands.
    void type(const std::string& text);
    // A shell command typed at the prompt, followed by Enter.
    void command(const std::string& line);

    // The visible screen, one string per row (UTF-8); with escapes, the SGR
    // sequences tmux reports for the cells.
    std::vector<std::string> screen(bool escapes = false) const;
    std::string screenText() const;
    // Polls the screen until it contains text; false on timeout.
    bool waitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // Polls until the screen no longer contains text.
    bool waitForGone(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    void resize(int columns, int rows);

    // Runs a tmux command against this server; returns its standard output.
    std::string tmux(const std::vector<std::string>& arguments) const;

  private:
    std::string socket_;
};

// The argument quoted for /bin/sh.
std::string shellQuote(const std::string& text);

}  // namespace testing_support
