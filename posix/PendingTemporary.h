#pragma once
#include <string>

namespace posix {

// A temporary file while it is being written, named where a signal's handler
// can find it, so that a program stopped by a signal leaves none behind. One
// at a time; its owner renames or removes it before the object goes.
class PendingTemporary {
  public:
    // Creates the file from pathTemplate (its XXXXXX replaced, as mkostemp
    // does) and notes it. The termination signals wait in between, so that
    // none finds the file made and not yet noted.
    explicit PendingTemporary(std::string& pathTemplate) noexcept;
    ~PendingTemporary();
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;

    // The new file's descriptor, for the owner to close; -1 (errno set) when
    // none could be made.
    int descriptor() const { return fd_; }

  private:
    int fd_ = -1;
};

// Removes the pending temporary file, if there is one; async-signal-safe.
void removePendingTemporary() noexcept;

// While it lives, SIGTERM, SIGINT, SIGHUP and SIGQUIT remove the pending
// temporary file and then take their default action; one that was ignored
// stays ignored. For a program without handlers of its own.
class TemporaryRemovedOnSignal {
  public:
    TemporaryRemovedOnSignal();
    ~TemporaryRemovedOnSignal();
    TemporaryRemovedOnSignal(const TemporaryRemovedOnSignal&) = delete;
    TemporaryRemovedOnSignal& operator=(const TemporaryRemovedOnSignal&) = delete;
};

}  // namespace posix
