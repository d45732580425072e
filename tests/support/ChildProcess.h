#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// How to start a program: argv[0] is looked up in PATH; the environment is
// exactly the one given ("NAME=value"), so nothing of the caller's leaks in.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::string directory;  // empty: the caller's
    std::string output;     // file for standard output and error; empty: /dev/null
    int keepOpen = -1;      // a descriptor the program inherits
};

// A program in a process group of its own, stopped with everything it
// started in that group when the object goes.
class ChildProcess {
  public:
    explicit ChildProcess(const Launch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status, or 128 + signal; empty while it runs.
    std::optional<int> status();
    // SIGTERM to the group, SIGKILL after the grace time.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

  private:
    pid_t pid_;
    std::optional<int> status_;
};

struct CommandResult {
    int status;  // exit status, or 128 + signal
    std::string output;
};
// Runs a program to its end and returns its standard output (standard error
// is appended to errorOutput when given, else dropped).
CommandResult runCommand(const Launch& launch, std::string* errorOutput = nullptr);

}  // namespace testing_support
