/*
 * Turns signals into flags that the program picks up when it is ready, and puts the terminal back
 * when it crashes. A note handler sets the flag for its signal, then signalnote::anything, then
 * writes a byte to a pipe; take() works against that order, clearing the summary and draining the
 * pipe before it reads the flags, so that a signal arriving meanwhile is seen again. The crash
 * handler works from what armCrashRestore() stored beforehand. The constructor saves the
 * dispositions it replaces, and uninstall() puts them back before it frees the alternate stack and
 * closes the pipe.
 */
#include "terminal/Signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "posix/PendingTemporary.h"

namespace terminal {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

// Shared with the handlers, hence file-wide.
std::atomic<int> terminationSignal{0};
std::atomic<bool> resizedFlag{false};
std::atomic<bool> stopFlag{false};
std::atomic<bool> continuedFlag{false};
std::atomic<int> wakeWriteFd{-1};
int wakeReadFd = -1;

// Guards the four variables below: they are written only while this is false, so the crash handler
// does not use a half-written set.
std::atomic<bool> crashArmed{false};
int crashFd = -1;
std::array<char, 512> crashBytes{};
std::size_t crashLength = 0;
termios crashSettings{};

constexpr std::array noteSignals{SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
// SIGQUIT from outside would otherwise leave the terminal raw.
constexpr std::array crashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// Indexed by signal number. An entry is filled even for a signal left ignored; only those marked
// in replaced are put back.
std::array<struct sigaction, NSIG> previousAction{};
std::array<bool, NSIG> replaced{};
struct sigaction previousPipeAction {};
std::unique_ptr<char[]> ownAlternateStack;
bool instanceExists = false;

// A signal the user's shell ignored (nohup, a background job) stays ignored.
bool respectsIgnore(int signal) {
    return signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGTSTP ||
           signal == SIGQUIT;
}

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void wake() {
    // The interrupted code may be about to read errno, which the write below can change.
    const int savedErrno = errno;
    const int fd = wakeWriteFd.load();
    if (fd >= 0) {
        const char byte = 0;
        // The result may be dropped: a full pipe refuses the byte, but is readable already, so the
        // wake-up is not lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

extern "C" void onNoteSignal(int signal) {
    switch (signal) {
        case SIGWINCH:
            resizedFlag = true;
            break;
        case SIGTSTP:
            stopFlag = true;
            break;
        case SIGCONT:
            continuedFlag = true;
            break;
        default: {
            // The exchange succeeds only while nothing is noted: SIGTERM followed by SIGHUP leaves
            // SIGTERM.
            int none = 0;
            terminationSignal.compare_exchange_strong(none, signal);
        }
    }
    // Set after the signal's own flag. The other way round, take() could clear this and read the
    // flag before it was set, and the event would go unannounced.
    signalnote::anything = true;
    wake();
}

int millisecondsUntil(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 9.9 s to a deadline of 10.2 s gives 1000 - 700 =
    // 300 ms. A deadline that has passed gives zero or less.
    return static_cast<int>((deadline.tv_sec - now.tv_sec) * 1000 +
                            (deadline.tv_nsec - now.tv_nsec) / 1'000'000);
}

// Writes what the terminal takes of the restore string within a short while,
// then gives up: a terminal that nobody reads must not keep a crashed program
// alive, and one that reads again soon still gets the whole string.
void writeRestoreString() {
    constexpr int patienceMs = 1000;
    const int flags = fcntl(crashFd, F_GETFL);
    // The flag belongs to the open file description, which other processes may share, so the old
    // flags are put back at the end.
    if (flags != -1) fcntl(crashFd, F_SETFL, flags | O_NONBLOCK);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += patienceMs / 1000;
    std::size_t done = 0;
    while (done < crashLength) {
        const ssize_t n = ::write(crashFd, crashBytes.data() + done, crashLength - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
        const int left = millisecondsUntil(deadline);
        if (left <= 0) break;
        pollfd room{crashFd, POLLOUT, 0};
        // Only a timeout ends the wait here. An interrupted poll returns -1 and the loop tries
        // again, still bound by the deadline.
        if (poll(&room, 1, left) == 0) break;
    }
    if (flags != -1) fcntl(crashFd, F_SETFL, flags);
}

extern "C" void onCrashSignal(int signal) {
    posix::removePendingTemporaries();
    // The exchange lets the restore run once: a second crash signal during it skips this block and
    // goes straight to the previous action.
    if (crashArmed.exchange(false)) {
        writeRestoreString();
        tcsetattr(crashFd, TCSANOW, &crashSettings);
    }
    struct sigaction action = previousAction[signal];
    // If the signal stayed ignored, raise() would do nothing and the program would run on after
    // its crash.
    if (isIgnored(action)) action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // Installed with SA_NODEFER, so this is delivered at once.
    raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    // Saved before the handler goes in, since a crash signal may arrive at once and its handler
    // reads this entry.
    previousAction[signal] = old;
    if (respectsIgnore(signal) && isIgnored(old)) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signal, &action, nullptr) == 0) replaced[signal] = true;
}

// A crash from a stack overflow needs a stack of its own to run the handler on.
void ensureAlternateStack() {
    stack_t current{};
    // A stack that is already set up is kept. ownAlternateStack then stays null, which tells
    // dropAlternateStack() to leave it alone.
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    constexpr std::size_t size = 64 * 1024;
    // Left unset: zeroing it would cost the start a pass over pages it may never use.
    ownAlternateStack = std::make_unique_for_overwrite<char[]>(size);
    stack_t stack{};
    stack.ss_sp = ownAlternateStack.get();
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0) ownAlternateStack.reset();
}

void dropAlternateStack() {
    if (!ownAlternateStack) return;
    stack_t stack{};
    // Disabled before the memory is freed, or a later handler could run on a freed stack.
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    ownAlternateStack.reset();
}

}  // namespace

SignalHandlers::SignalHandlers() {
    if (instanceExists) throw std::logic_error("signal handlers are already installed");
    int fds[2];
    // Non-blocking at both ends: a handler must not hang on a full pipe, and draining has to stop
    // at an empty one.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create the signal pipe");
    }
    wakeReadFd = fds[0];
    wakeFd_ = wakeReadFd;
    wakeWriteFd = fds[1];
    instanceExists = true;
    installed_ = true;
    // Reset before the handlers go in, so that a signal arriving right after installation is not
    // wiped out.
    terminationSignal = 0;
    resizedFlag = false;
    stopFlag = false;
    continuedFlag = false;
    signalnote::anything = false;
    replaced.fill(false);

    for (int signal : noteSignals) install(signal, onNoteSignal, SA_RESTART);
    ensureAlternateStack();
    for (int signal : crashSignals) install(signal, onCrashSignal, SA_NODEFER | SA_ONSTACK);
    // A reader of redirected output that goes away must not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipeAction);
}

void SignalHandlers::uninstall() noexcept {
    if (!installed_) return;
    installed_ = false;
    wakeFd_ = -1;
    crashArmed = false;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (replaced[signal]) sigaction(signal, &previousAction[signal], nullptr);
        replaced[signal] = false;
    }
    sigaction(SIGPIPE, &previousPipeAction, nullptr);
    dropAlternateStack();
    // Handlers find -1 from here on, not a descriptor number that may be reused after the close.
    const int writeFd = wakeWriteFd.exchange(-1);
    if (writeFd >= 0) ::close(writeFd);
    if (wakeReadFd >= 0) ::close(wakeReadFd);
    wakeReadFd = -1;
    instanceExists = false;
}

namespace {
void drainWakePipe() {
    std::array<char, 64> drain;
    while (::read(wakeReadFd, drain.data(), drain.size()) > 0) {
    }
}
}  // namespace

// Leaves signalnote::anything set, so eventsNoted() still reports the other events although the
// pipe is now empty.
int SignalHandlers::pendingTermination() {
    if (installed_) drainWakePipe();
    return terminationSignal.load();
}

SignalEvents SignalHandlers::take() {
    // Cleared before the flags are read: a signal that comes meanwhile sets it again.
    signalnote::anything = false;
    if (installed_) drainWakePipe();
    SignalEvents events;
    events.termination = terminationSignal.load();
    // Reads and clears in one step, so a signal cannot fall between the two. Several resizes since
    // the last call come out as one.
    events.resized = resizedFlag.exchange(false);
    events.stopRequested = stopFlag.exchange(false);
    events.continued = continuedFlag.exchange(false);
    // A termination request stays noted.
    if (events.termination != 0) signalnote::anything = true;
    return events;
}

void SignalHandlers::forgetContinued() {
    continuedFlag = false;
}

void SignalHandlers::armCrashRestore(int fd, std::string_view bytes, const termios& settings) {
    if (bytes.size() > crashBytes.size()) throw std::logic_error("crash restore string too long");
    // A crash while the values change skips the restore instead of writing a mixture of old and
    // new.
    crashArmed = false;
    crashFd = fd;
    std::memcpy(crashBytes.data(), bytes.data(), bytes.size());
    crashLength = bytes.size();
    crashSettings = settings;
    crashArmed = installed_;
}

void SignalHandlers::disarmCrashRestore() {
    crashArmed = false;
}

void SignalHandlers::stopProcess() {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    struct sigaction ours {};
    // With our own handler in place, raise() would only note the signal and the process would not
    // stop.
    sigaction(SIGTSTP, &defaultAction, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigset_t oldMask;
    // A blocked SIGTSTP would stay pending, and raise() would return without a stop.
    pthread_sigmask(SIG_UNBLOCK, &tstp, &oldMask);
    raise(SIGTSTP);  // returns when continued
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

void ignoreFileSizeLimitSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The old disposition is not kept, so uninstall() does not undo this.
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void raiseWithDefaultAction(int signal) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Reached when the default action does not end the process; SIGTERM would give 128 + 15 = 143.
    _exit(128 + signal);
}

}  // namespace terminal
