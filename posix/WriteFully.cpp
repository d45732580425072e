#include "posix/WriteFully.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace posix {

bool writeFully(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN) {
            pollfd request{fd, POLLOUT, 0};
            poll(&request, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace posix
