#pragma once
#include <sys/stat.h>
#include <sys/types.h>

namespace dos {

// The POSIX file calls the program makes, behind one seam so that tests can
// make a disk fail in ways a real one rarely does.
class FileCalls {
  public:
    virtual ~FileCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    virtual ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
    virtual int fsync(int fd);
    virtual int fstat(int fd, struct stat* status);
    virtual int stat(const char* path, struct stat* status);
    virtual int ftruncate(int fd, off_t length);
    virtual int close(int fd);

    static FileCalls& system();
};

}  // namespace dos
