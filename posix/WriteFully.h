#pragma once
#include <chrono>
#include <optional>
#include <string_view>

namespace posix {

enum class Written { all, refused, interrupted, timedOut };

// Writes all of bytes, taking each part written off the front, and waits
// while the descriptor is full. The wait ends early when wakeFd (if not -1)
// becomes readable, as when a signal has come, and with a patience once that
// much time has passed. A blocking descriptor never blocks the writer: it gets
// no more in one write than poll said it has room for. A caller that knows
// whether fd blocks says so in `blocking`, sparing a system call.
Written writeAll(int fd, std::string_view& bytes, int wakeFd = -1,
                 std::optional<std::chrono::steady_clock::duration> patience = std::nullopt,
                 std::optional<bool> blocking = std::nullopt) noexcept;

// All of bytes, however long the descriptor takes; false when it refuses them
// (errno tells why).
bool writeFully(int fd, std::string_view bytes) noexcept;

}  // namespace posix
