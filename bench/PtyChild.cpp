#include "PtyChild.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

PtyChild::PtyChild(const std::function<void()>& body) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        setenv("TERM", "xterm", 1);
        unsetenv("COLORTERM");
        body();
        _exit(0);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyChild::~PtyChild() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
}

bool PtyChild::readSome(int timeoutMs) {
    pollfd request{master_, POLLIN, 0};
    if (poll(&request, 1, timeoutMs) <= 0) return false;
    char bytes[4096];
    const ssize_t count = read(master_, bytes, sizeof bytes);
    if (count <= 0) return false;
    output_.append(bytes, static_cast<std::size_t>(count));
    return true;
}

void PtyChild::paste(std::string_view bytes) {
    while (!bytes.empty()) {
        pollfd request{master_, POLLIN | POLLOUT, 0};
        if (poll(&request, 1, 1000) <= 0) return;
        if (request.revents & POLLIN) readSome(0);
        if (!(request.revents & POLLOUT)) continue;
        const ssize_t count = write(master_, bytes.data(), bytes.size());
        if (count > 0) bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

bool PtyChild::waitFor(std::string_view needle, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        readSome(static_cast<int>(left.count()));
    }
    return true;
}

bool PtyChild::waitForMore(std::size_t size, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.size() <= size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        readSome(static_cast<int>(left.count()));
    }
    return true;
}

int PtyChild::wait() {
    // Keep reading so that the child never blocks on a full terminal.
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) readSome(10);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
