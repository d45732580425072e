#pragma once
#include <functional>
#include <string>

namespace posix {

// Makes the file name in the folder directoryFd (AT_FDCWD: the current
// directory) whole or not at all: a new temporary beside it (PendingTemporary,
// prefix and a random part) is filled by fill, flushed, closed and renamed
// over name, which a symbolic link there is replaced by rather than followed.
// Whatever fails, the temporary goes and name is as it was. fill returns false,
// errno set, where it failed. Returns 0, or the errno of the step that failed.
int writeAside(int directoryFd, const std::string& prefix, const std::string& name,
               const std::function<bool(int fd)>& fill);

}  // namespace posix
