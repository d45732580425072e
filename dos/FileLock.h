#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

#include "dos/FileCalls.h"
#include "dos/FileIdentity.h"

namespace dos {

// hofedit's advisory lock on a file (flock, exclusive), so that two hofedit
// processes never work on one file at once. Taken without waiting; held
// until release() or until the object goes.
class FileLock {
  public:
    enum class Outcome {
        taken,
        heldElsewhere,  // another process (or another lock of this one) holds it
        notTaken,       // not a regular file, none can be opened, or no lock there
    };

    explicit FileLock(FileCalls& calls = FileCalls::system()) : calls_(calls) {}
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The file is opened as the hall of fame is: its type checked on a
    // descriptor that can neither block on a FIFO nor wake a device, and only
    // a regular file is locked. What cannot be locked is for the caller's own
    // open to refuse, in its own words.
    Outcome takeExclusive(const std::string& path);
    void release();
    bool held() const { return fd_ >= 0; }
    // The process that holds a lock on the file at path, for the message that
    // refuses it (FileCalls::lockHolder); 0 when it cannot be told.
    long holder(const std::string& path);
    // The file that is locked.
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    // The same, none when no lock is held.
    std::optional<FileIdentity> identity() const {
        return held() ? std::optional(FileIdentity{device_, inode_}) : std::nullopt;
    }

  private:
    FileCalls& calls_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace dos
