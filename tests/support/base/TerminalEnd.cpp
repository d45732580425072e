/*
 * Plays the terminal's side of a pseudo-terminal. All reading goes through readSome, which appends
 * to output_; the waits repeat it until their condition holds or it reports nothing more.
 */
#include "TerminalEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {

std::size_t TerminalEnd::waitFor(std::string_view needle, std::size_t from,
                                 std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Searches the kept output before reading, so text that has already arrived is found at
        // once, and a needle split between two reads is found too.
        const auto found = output_.find(needle, from);
        if (found != std::string::npos) return found;
        if (!readSome(deadline)) return std::string::npos;
    }
}

void TerminalEnd::drain(std::chrono::milliseconds quiet) {
    // Each read gets a fresh deadline, so steady output keeps this going without limit.
    while (readSome(std::chrono::steady_clock::now() + quiet)) {
    }
}

bool TerminalEnd::readSome(std::chrono::steady_clock::time_point deadline) {
    if (!master_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd request{master_.get(), POLLIN, 0};
    // A deadline already past becomes a timeout of 0, which still picks up output that is waiting.
    if (poll(&request, 1, static_cast<int>(std::max(left.count(), 0L))) <= 0) return false;
    char bytes[4096];
    const ssize_t count = ::read(master_.get(), bytes, sizeof bytes);
    // End of file and read errors count as no output, so a wait ends early once the other end is
    // gone.
    if (count <= 0) return false;
    output_.append(bytes, static_cast<std::size_t>(count));
    return true;
}

std::size_t TerminalEnd::waitForMore(std::size_t size, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (output_.size() <= size) {
        if (!readSome(deadline)) break;
    }
    return output_.size();
}

void TerminalEnd::type(std::string_view bytes) {
    const ssize_t written = ::write(master_.get(), bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("typing " + std::to_string(bytes.size()) + " bytes: " +
                                 (written < 0 ? std::strerror(errno) : "a short write"));
}

bool TerminalEnd::paste(std::string_view bytes) {
    const int master = master_.get();
    // The master stays non-blocking after the paste; a blocking write could hang while the
    // program's output goes unread.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    while (!bytes.empty() && std::chrono::steady_clock::now() < deadline) {
        pollfd request{master, POLLIN | POLLOUT, 0};
        if (poll(&request, 1, 100) <= 0) continue;
        // Output is read between writes, as a program stuck on a full output buffer would stop
        // taking input.
        if (request.revents & POLLIN) readSome(std::chrono::steady_clock::now());
        if (!(request.revents & POLLOUT)) continue;
        const ssize_t count = ::write(master, bytes.data(), bytes.size());
        // A write may take only part of the bytes; the rest stays for the next turn, under one
        // deadline for the whole paste.
        if (count > 0) bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return bytes.empty();
}

}  // namespace testing_support
