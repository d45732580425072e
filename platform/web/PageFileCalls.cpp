/*
 * Flushes the in-memory file first, then has the page write it back, turning a refusal into EIO.
 */
#include "web/PageFileCalls.h"

#include <cerrno>

#include "web/PageImports.h"

namespace web {

int PageFileCalls::fsync(int fd) {
    if (const int result = FileCalls::fsync(fd); result != 0) return result;
    if (hofedit_file_flushed(path_) != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace web
