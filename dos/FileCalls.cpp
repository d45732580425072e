#include "dos/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace dos {

int FileCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t FileCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
ssize_t FileCalls::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return ::pwrite(fd, buffer, count, offset);
}
int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int FileCalls::fstat(int fd, struct stat* status) {
    return ::fstat(fd, status);
}
int FileCalls::stat(const char* path, struct stat* status) {
    return ::stat(path, status);
}
int FileCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int FileCalls::close(int fd) {
    return ::close(fd);
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

}  // namespace dos
