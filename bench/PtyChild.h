#pragma once
// A child process with a pseudo-terminal of its own as its controlling
// terminal, for benchmarks of the terminal PC.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace bench {

class PtyChild {
  public:
    // Runs body in the child (80 x 25, TERM=xterm), which then exits.
    explicit PtyChild(const std::function<void()>& body);
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    // Types bytes as a paste does, as fast as the terminal takes them,
    // reading the output meanwhile.
    void paste(std::string_view bytes);
    // Reads the output until it holds needle; false after the timeout.
    bool waitFor(std::string_view needle, std::chrono::milliseconds timeout);
    // Reads the output until it is longer than size; false after the timeout.
    bool waitForMore(std::size_t size, std::chrono::milliseconds timeout);
    // Waits for the child to end; its exit status, or -1.
    int wait();

  private:
    bool readSome(int timeoutMs);

    int master_ = -1;
    pid_t pid_ = -1;
    std::string output_;
};

}  // namespace bench
