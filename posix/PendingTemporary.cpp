#include "posix/PendingTemporary.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace posix {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler reads the slots");

// A slot's life: claimed by an owner, which writes the name in; creating
// while the file is being made; created until the owner is done with it, or
// a handler takes it to remove the file.
enum SlotState : int { freeSlot, claimed, creating, created, removing };

// All zeros until claimed (the claim writes the directory), so that the
// table lies in memory no page of which is made before it is used.
struct Slot {
    std::atomic<int> state{freeSlot};
    int directory = 0;
    std::array<char, PATH_MAX> name{};
};

// Shared with the handlers, hence file-wide. More than the program ever has at once.
std::array<Slot, 8> slots;
std::atomic<bool> ending{false};

constexpr std::array terminationSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::array crashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t handledCount = terminationSignals.size() + crashSignals.size();
std::array<struct sigaction, NSIG> previous{};
std::array<bool, NSIG> replaced{};

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : terminationSignals) sigaddset(&set, signal);
    return set;
}

extern "C" void onSignal(int signal) {
    removePendingTemporaries();
    struct sigaction action = previous[signal];
    if (isIgnored(action)) action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // Installed with SA_NODEFER, so this is delivered at once.
    raise(signal);
}

std::string randomPart() {
    uint32_t parts[2] = {0, 0};
    if (getentropy(parts, sizeof parts) != 0) {
        std::random_device device;
        parts[0] = device();
        parts[1] = device();
    }
    return std::to_string(parts[0]) + "-" + std::to_string(parts[1]);
}

int claimSlot() {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = freeSlot;
        if (slots[i].state.compare_exchange_strong(expected, claimed)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

PendingTemporary::PendingTemporary(int directoryFd, const std::string& prefix) {
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // The termination signals wait on this thread while its file is being
    // made, so that a handler here never waits for this very create.
    const sigset_t termination = terminationSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &termination, &before);
    int error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name_ = prefix + randomPart();
        // A name too long to note is left to its owner alone.
        if (slot_ < 0 && name_.size() < PATH_MAX) slot_ = claimSlot();
        if (slot_ >= 0) {
            Slot& slot = slots[static_cast<std::size_t>(slot_)];
            slot.directory = directoryFd;
            std::memcpy(slot.name.data(), name_.c_str(), name_.size() + 1);
            slot.state = creating;
            // A handler that has begun removing files finds this one, or this finds it ending.
            if (ending) {
                slot.state = claimed;
                error = EINTR;
                break;
            }
        }
        fd_ = ::openat(directoryFd, name_.c_str(), flags, 0600);
        error = fd_ >= 0 ? 0 : errno;
        if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].state = fd_ >= 0 ? created : claimed;
        if (error != EEXIST) break;
    }
    if (fd_ < 0 && slot_ >= 0) {
        slots[static_cast<std::size_t>(slot_)].state = freeSlot;
        slot_ = -1;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
}

PendingTemporary::~PendingTemporary() {
    if (slot_ < 0) return;
    // A handler removing it has the slot now; the program is ending then.
    int expected = created;
    slots[static_cast<std::size_t>(slot_)].state.compare_exchange_strong(expected, freeSlot);
}

void removePendingTemporaries() noexcept {
    const int savedErrno = errno;
    ending = true;
    for (Slot& slot : slots) {
        // A create on another thread is over within a moment.
        for (int waited = 0; slot.state == creating && waited < 200; ++waited) {
            const timespec millisecond{0, 1'000'000};
            nanosleep(&millisecond, nullptr);
        }
        int expected = created;
        if (slot.state.compare_exchange_strong(expected, removing))
            ::unlinkat(slot.directory, slot.name.data(), 0);
    }
    errno = savedErrno;
}

TemporaryRemovedOnSignal::TemporaryRemovedOnSignal() {
    std::array<int, handledCount> handled{};
    std::copy(terminationSignals.begin(), terminationSignals.end(), handled.begin());
    std::copy(crashSignals.begin(), crashSignals.end(),
              handled.begin() + terminationSignals.size());
    for (const int signal : handled) {
        sigaction(signal, nullptr, &previous[signal]);
        if (isIgnored(previous[signal])) continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_mask = terminationSet();
        action.sa_flags = SA_NODEFER;
        replaced[signal] = sigaction(signal, &action, nullptr) == 0;
    }
}

TemporaryRemovedOnSignal::~TemporaryRemovedOnSignal() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (replaced[signal]) sigaction(signal, &previous[signal], nullptr);
        replaced[signal] = false;
    }
}

TerminationHeld::TerminationHeld() noexcept {
    const sigset_t termination = terminationSet();
    pthread_sigmask(SIG_BLOCK, &termination, &before_);
}

TerminationHeld::~TerminationHeld() {
    // Whatever came meanwhile is delivered now.
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace posix
