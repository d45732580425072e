/*
 * Plays the user at the master end of a terminal: types bytes, and gathers the program's output in
 * output_, which waitFor searches.
 */
#include "TerminalEnd.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace testing_support {

std::size_t TerminalEnd::waitFor(std::string_view needle, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    for (;;) {
        // The gathered text is searched again after each read, so a needle split between two reads
        // is still found.
        const auto found = output_.find(needle, from);
        if (found != std::string::npos) return found;
        if (!readSome(deadline)) return std::string::npos;
    }
}

void TerminalEnd::drain(std::chrono::milliseconds quiet) {
    // The deadline moves with each read, so this ends after a pause of that length, not after a
    // fixed time.
    while (readSome(std::chrono::steady_clock::now() + quiet)) {
    }
}

bool TerminalEnd::readSome(std::chrono::steady_clock::time_point deadline) {
    if (!master_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd request{master_.get(), POLLIN, 0};
    // Held at 0 or more because poll takes a negative timeout as no limit.
    if (poll(&request, 1, static_cast<int>(std::max(left.count(), 0L))) <= 0) return false;
    char bytes[4096];
    const ssize_t count = ::read(master_.get(), bytes, sizeof bytes);
    if (count <= 0) return false;
    output_.append(bytes, static_cast<std::size_t>(count));
    return true;
}

void TerminalEnd::type(std::string_view bytes) {
    ASSERT_EQ(::write(master_.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
}

}  // namespace testing_support
