#pragma once
#include <string_view>

namespace posix {

// Writes all of bytes, waiting while a non-blocking descriptor is full; false
// when the descriptor refuses them (errno tells why).
bool writeFully(int fd, std::string_view bytes) noexcept;

}  // namespace posix
