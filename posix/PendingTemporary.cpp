/*
 * Keeps the path of a temporary file in static storage so that a termination signal's handler can
 * unlink it. The constructor stores the path before it sets the flag; after that, the owner's
 * destructor clears the flag and leaves the file, or the handler clears it and unlinks. The
 * handler then restores the default action and raises the signal again, so the process still ends
 * by that signal.
 */
#include "posix/PendingTemporary.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace posix {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flag");

// Shared with the handlers, hence file-wide.
std::array<char, PATH_MAX> pendingPath{};
std::atomic<bool> pending{false};

constexpr std::array terminationSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
std::array<struct sigaction, terminationSignals.size()> previous{};

extern "C" void onTermination(int signal) {
    removePendingTemporary();
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    // Delivered once the handler returns: the signal is blocked while it runs.
    raise(signal);
}

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : terminationSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

PendingTemporary::PendingTemporary(std::string& pathTemplate) noexcept {
    const sigset_t termination = terminationSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &termination, &before);
    fd_ = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    // Saved because the sigprocmask below may change errno, which tells the caller why the
    // descriptor is -1.
    const int error = errno;
    // A path too long to note is left to its owner alone.
    if (fd_ >= 0 && pathTemplate.size() < pendingPath.size()) {
        // The size plus one takes the terminating null along, and the flag is set only once the
        // whole path is in place.
        std::memcpy(pendingPath.data(), pathTemplate.c_str(), pathTemplate.size() + 1);
        pending = true;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
}

PendingTemporary::~PendingTemporary() {
    // Were the flag left set, a later signal would unlink whatever then stood at the old path.
    pending = false;
}

void removePendingTemporary() noexcept {
    // Of several calls only one gets true from the exchange, so a path is unlinked at most once.
    if (pending.exchange(false)) ::unlink(pendingPath.data());
}

TemporaryRemovedOnSignal::TemporaryRemovedOnSignal() {
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        sigaction(terminationSignals[i], nullptr, &previous[i]);
        // sa_handler holds a meaningful value only without SA_SIGINFO, so the flag is tested
        // first.
        const bool ignored =
            (previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN;
        if (ignored) continue;
        struct sigaction action {};
        action.sa_handler = onTermination;
        // With the whole set blocked, a second termination signal can't break into the handler
        // before it has unlinked the file.
        action.sa_mask = terminationSet();
        sigaction(terminationSignals[i], &action, nullptr);
    }
}

TemporaryRemovedOnSignal::~TemporaryRemovedOnSignal() {
    for (std::size_t i = 0; i < terminationSignals.size(); ++i)
        sigaction(terminationSignals[i], &previous[i], nullptr);
}

}  // namespace posix
