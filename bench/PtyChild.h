#pragma once
// A child process with a pseudo-terminal of its own as its controlling
// terminal, for benchmarks of the terminal PC.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "TerminalEnd.h"

namespace bench {

class PtyChild {
  public:
    // Runs body in the child (80 x 25, TERM=xterm), which then exits.
    explicit PtyChild(const std::function<void()>& body);
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return terminal_.output(); }
    // Types bytes as a paste does, as fast as the terminal takes them,
    // reading the output meanwhile.
    void paste(std::string_view bytes) { terminal_.paste(bytes); }
    // Reads the output until it holds needle; false after the timeout.
    bool waitFor(std::string_view needle, std::chrono::milliseconds timeout) {
        return terminal_.waitFor(needle, 0, timeout) != std::string::npos;
    }
    // Reads the output until it is longer than size; false after the timeout.
    bool waitForMore(std::size_t size, std::chrono::milliseconds timeout) {
        return terminal_.waitForMore(size, timeout) > size;
    }
    // Waits for the child to end, reading its output meanwhile; its exit
    // status, or -1.
    int wait();

  private:
    testing_support::TerminalEnd terminal_;
    pid_t pid_ = -1;
};

}  // namespace bench
