#pragma once
#include <termios.h>

#include <atomic>
#include <string_view>

namespace terminal {

namespace signalnote {
// Set by every handler after it notes its signal, cleared as take() hands the
// events out: so that the wait's look is one load. Lock-free, as a handler
// may touch nothing else.
inline std::atomic<bool> anything{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace signalnote

// What the signal handlers have noted since the last look.
struct SignalEvents {
    int termination = 0;  // SIGTERM, SIGHUP or SIGINT: the first to arrive
    bool resized = false;
    bool stopRequested = false;
    bool continued = false;
};

// The process's signal handling while the terminal is in use. The handlers
// only note what arrived and wake poll() through a pipe. A crash is the one
// exception: its handler puts the terminal back itself, with async-signal-safe
// calls only, and then lets the signal take its previous action.
// Signal dispositions belong to the process, so one instance at a time.
class SignalHandlers {
  public:
    SignalHandlers();
    ~SignalHandlers() { uninstall(); }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    // Becomes readable when a signal arrives; -1 once uninstalled.
    int wakeFd() const { return wakeFd_; }
    // The events so far. A termination request stays noted once it came.
    SignalEvents take();
    void forgetContinued();
    // The termination signal noted so far, or 0; empties the wake pipe and
    // leaves every other event for take().
    int pendingTermination();
    // Something is noted that take() has not handed out yet (or, now and
    // then, was handed out or forgotten since: the look then finds nothing).
    bool eventsNoted() const { return signalnote::anything.load(); }

    // What the crash handler writes to the terminal and the settings it puts back.
    void armCrashRestore(int fd, std::string_view bytes, const termios& settings);
    void disarmCrashRestore();

    // Stops the process as SIGTSTP's default action does; returns once continued.
    void stopProcess();
    // Puts back the dispositions found at construction. Idempotent.
    void uninstall() noexcept;

  private:
    bool installed_ = false;
    int wakeFd_ = -1;
};

// A write past the file-size limit (ulimit -f) then fails with EFBIG and
// takes the path every short write takes, instead of killing the process
// with the terminal raw and a temporary copy left behind. For the whole run.
void ignoreFileSizeLimitSignal();

// Ends the process by the signal's default action (for after the terminal
// has been restored); exits with 128 + signal if that action does not end it.
[[noreturn]] void raiseWithDefaultAction(int signal);

}  // namespace terminal
