#pragma once
#include <sys/stat.h>
#include <sys/types.h>

namespace dos {

// The file calls the program makes, in POSIX's form, behind one seam so that
// tests can make a disk fail in ways a real one rarely does and a system
// without POSIX (Win32) can answer them with its own calls.
// Errors are reported in errno as the system's own code: POSIX's errno
// values, or Win32's codes (GetLastError's) where the calls are Win32's; only
// the functions of ErrnoMessages.h read it, strerror never.
class FileCalls {
  public:
    // The access a file is opened for.
    enum class Access { readWrite, writeOnly, readOnly };

    virtual ~FileCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    virtual ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
    virtual int fsync(int fd);
    virtual int fstat(int fd, struct stat* status);
    virtual int stat(const char* path, struct stat* status);
    virtual int ftruncate(int fd, off_t length);
    virtual int close(int fd);

    // A descriptor of the file at path for checking its type only: it can
    // neither write, nor block on a FIFO, nor wake a device.
    virtual int openForCheck(const char* path);
    // Opens the file behind the checked descriptor for access. Where the
    // system can reopen exactly the checked file it does, so that nothing
    // renamed under the name since is opened; elsewhere it opens by name.
    // The descriptor does not block.
    virtual int reopen(int checked, const char* path, Access access);
    // Reads and writes on fd wait again, as a disk file's do.
    virtual void makeBlocking(int fd);
    // hofedit's advisory lock on the file of fd, exclusive, without waiting
    // (flock's LOCK_EX | LOCK_NB): 0, or -1 with a code lockHeld admits where
    // another holds it. It goes when the file's last descriptor is closed,
    // and hinders no one's reads or writes.
    virtual int lockExclusive(int fd);
    // The process that holds hofedit's lock on the file at path, as the
    // system lists it; 0 when it cannot be told (on Linux: no /proc, or
    // another PID namespace; elsewhere never).
    virtual long lockHolder(const char* path);

    static FileCalls& system();
};

}  // namespace dos
