#include "PtyChild.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

// The far end gives a paste a minute.
PtyChild::PtyChild(const std::function<void()>& body) : terminal_(std::chrono::seconds(60)) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    pid_ = forkpty(&master, nullptr, nullptr, &size);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        setenv("TERM", "xterm", 1);
        unsetenv("COLORTERM");
        body();
        _exit(0);
    }
    terminal_.attach(posix::FileDescriptor(master));
}

PtyChild::~PtyChild() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

int PtyChild::wait() {
    // Keep reading so that the child never blocks on a full terminal.
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0)
        terminal_.readSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
