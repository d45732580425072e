/*
 * Sends a byte view to a descriptor by alternating write and poll, with mayWrite deciding which
 * comes next. Written bytes leave the front of the caller's view, so after an early return it
 * holds exactly what is still unsent. writeFully runs the same loop with neither a wake descriptor
 * nor a deadline.
 */
#include "posix/WriteFully.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

namespace posix {

namespace {

using Clock = std::chrono::steady_clock;

// poll() with a timeout that may be none; true when something is ready.
bool pollFor(std::array<pollfd, 2>& fds, nfds_t count, std::optional<Clock::duration> timeout) {
    int milliseconds = -1;
    if (timeout) {
        // Rounded up, so 0.3 ms left waits 1 ms instead of spinning on 0. Longer waits are cut to
        // a minute, after which the caller's loop polls again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
        milliseconds = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    return poll(fds.data(), count, milliseconds) > 0;
}

}  // namespace

Written writeAll(int fd, std::string_view& bytes, int wakeFd,
                 std::optional<Clock::duration> patience, std::optional<bool> blocks) noexcept {
    const int flags = blocks ? 0 : fcntl(fd, F_GETFL);
    // If fcntl fails the descriptor counts as non-blocking, so the write comes first and reports
    // the error.
    const bool blocking = blocks ? *blocks : flags != -1 && (flags & O_NONBLOCK) == 0;
    const auto deadline = patience ? Clock::now() + *patience : Clock::time_point::max();
    // A non-blocking descriptor is written first and waited for when full; a
    // blocking one is waited for first and written a pipe buffer at a time.
    bool mayWrite = !blocking;
    while (!bytes.empty()) {
        if (mayWrite) {
            // With a PIPE_BUF of 4096, 10,000 bytes on a blocking descriptor go out as at most
            // 4096 at a time, with a poll before each part.
            const std::size_t size =
                blocking ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
            const ssize_t count = ::write(fd, bytes.data(), size);
            if (count > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(count));
                mayWrite = !blocking;
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            // Only EAGAIN, a full descriptor, goes on to the wait below.
            if (count == 0 || errno != EAGAIN) return Written::refused;
        }
        std::optional<Clock::duration> timeout;
        if (patience) {
            timeout = deadline - Clock::now();
            if (*timeout <= Clock::duration::zero()) return Written::timedOut;
        }
        std::array<pollfd, 2> fds{pollfd{fd, POLLOUT, 0}, pollfd{wakeFd, POLLIN, 0}};
        // After a timeout or a failed poll the loop starts over, and the deadline check above ends
        // it when patience has run out.
        if (!pollFor(fds, wakeFd >= 0 ? 2 : 1, timeout)) continue;
        // Tested before the room to write, so a wake-up wins when both are ready. Without a wakeFd
        // this entry isn't polled and its revents stays 0.
        if ((fds[1].revents & POLLIN) != 0) return Written::interrupted;
        if ((fds[0].revents & POLLOUT) != 0) {
            mayWrite = true;
        } else if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return Written::refused;
        }
    }
    return Written::all;
}

bool writeFully(int fd, std::string_view bytes) noexcept {
    return writeAll(fd, bytes) == Written::all;
}

}  // namespace posix
