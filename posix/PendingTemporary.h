#pragma once
#include <signal.h>

#include <string>

namespace posix {

// A temporary file while it is being written, noted where a signal's handler
// can find it, so that a program stopped by a signal leaves none behind. A few
// may be pending at once, on any threads (the start's worker writes one while
// the main thread may write another); each owner renames or removes its file
// before the object goes.
class PendingTemporary {
  public:
    // Creates a new file, mode 0600, named prefix followed by a random
    // "<digits>-<digits>" (isTemporaryName's naming, posix/StaleTemporary.h),
    // relative to the folder directoryFd (AT_FDCWD: the current directory).
    // The name is noted before the file exists, so that a handler running on
    // another thread meanwhile waits for the create and removes the file, or
    // stops it from being made.
    PendingTemporary(int directoryFd, const std::string& prefix);
    ~PendingTemporary();
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;

    // The new file's descriptor, for the owner to close; -1 (errno set) when
    // none could be made.
    int descriptor() const { return fd_; }
    // Its name, relative to the folder given.
    const std::string& name() const { return name_; }

  private:
    int fd_ = -1;
    int slot_ = -1;
    std::string name_;
};

// Removes every pending temporary file, waiting a moment for one being
// created, and keeps any more from being made: for a handler whose signal
// ends the program. Async-signal-safe.
void removePendingTemporaries() noexcept;

// While it lives, SIGTERM, SIGINT, SIGHUP and SIGQUIT (and the crash signals)
// remove the pending temporary files and then take their default action; one
// that was ignored stays ignored. For a program without handlers of its own.
class TemporaryRemovedOnSignal {
  public:
    TemporaryRemovedOnSignal();
    ~TemporaryRemovedOnSignal();
    TemporaryRemovedOnSignal(const TemporaryRemovedOnSignal&) = delete;
    TemporaryRemovedOnSignal& operator=(const TemporaryRemovedOnSignal&) = delete;
};

// While it lives, the termination signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT)
// wait, on the thread that made it, to be delivered once it goes: for a run of
// writes that must be whole or not at all. Other threads should block them.
class TerminationHeld {
  public:
    TerminationHeld() noexcept;
    ~TerminationHeld();
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;

  private:
    sigset_t before_;
};

}  // namespace posix
