#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "Escaped.h"
#include "PseudoTerminalPair.h"
#include "terminal/Signals.h"

namespace {

using namespace std::chrono_literals;

// Far longer than the crash handler may spend on a terminal that takes nothing.
constexpr auto patience = 20s;
const std::string restoreString = "\x1B[?1049l<RESTORED>";

struct CrashCase {
    const char* name;
    bool nonBlocking;  // the descriptor as the terminal PC leaves it while in use
    bool readSoon;     // the terminal reads again shortly after the crash
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashRestoreTest : public testing::TestWithParam<CrashCase> {};

// The child makes its terminal raw, fills it until it takes no more, arms the
// crash restore and dies of SIGQUIT. The terminal's settings come back either
// way; the restore string arrives whole where the terminal reads again soon,
// and nothing keeps the crashed program alive where it never does.
TEST_P(CrashRestoreTest, EndsByTheSignalAndRestoresWhatTheTerminalTakes) {
    auto pty = testing_support::openPseudoTerminal();
    ASSERT_TRUE(pty.master);
    termios original{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &original), 0);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int fd = pty.slave.get();
        terminal::SignalHandlers handlers;
        termios raw = original;
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        const int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (::write(fd, filler.data(), filler.size()) > 0) {
        }
        if (!GetParam().nonBlocking) fcntl(fd, F_SETFL, flags);
        handlers.armCrashRestore(fd, restoreString, original);
        [[maybe_unused]] const auto said = ::write(ready[1], "!", 1);
        raise(SIGQUIT);
        _exit(1);
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);

    std::string output;
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    if (GetParam().readSoon) std::this_thread::sleep_for(100ms);
    while (!status && std::chrono::steady_clock::now() < deadline) {
        int waited = 0;
        if (waitpid(child, &waited, WNOHANG) == child) status = waited;
        if (!GetParam().readSoon) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        pollfd request{pty.master.get(), POLLIN, 0};
        if (poll(&request, 1, 10) <= 0) continue;
        char bytes[4096];
        const ssize_t count = ::read(pty.master.get(), bytes, sizeof bytes);
        if (count > 0) output.append(bytes, static_cast<std::size_t>(count));
    }
    if (!status) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the crashed program did not end";
    }
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGQUIT) << *status;
    termios now{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &now), 0);
    EXPECT_EQ(now.c_lflag, original.c_lflag);
    EXPECT_EQ(now.c_iflag, original.c_iflag);
    EXPECT_EQ(now.c_oflag, original.c_oflag);
    if (GetParam().readSoon) {
        // What is still in the terminal after the child ended.
        for (;;) {
            pollfd request{pty.master.get(), POLLIN, 0};
            if (poll(&request, 1, 100) <= 0) break;
            char bytes[4096];
            const ssize_t count = ::read(pty.master.get(), bytes, sizeof bytes);
            if (count <= 0) break;
            output.append(bytes, static_cast<std::size_t>(count));
        }
        ASSERT_GE(output.size(), restoreString.size());
        EXPECT_EQ(output.substr(output.size() - restoreString.size()), restoreString);
    }
}

const CrashCase crashCases[] = {
    {"non-blocking, never read", true, false},
    {"blocking, never read", false, false},
    {"non-blocking, read soon", true, true},
    {"blocking, read soon", false, true},
};

INSTANTIATE_TEST_SUITE_P(Terminals, CrashRestoreTest, testing::ValuesIn(crashCases),
                         testing_support::nameOfCase);

// The wait looks for noted signals with one load: what each signal leaves
// noted, before take() and after it.
TEST(SignalHandlersTest, EachSignalIsNotedUntilTakenAndTerminationStays) {
    struct Case {
        int signal;
        terminal::SignalEvents seen;
        bool notedAfterTake;
    };
    const Case cases[] = {
        {SIGWINCH, {.resized = true}, false},    {SIGTSTP, {.stopRequested = true}, false},
        {SIGCONT, {.continued = true}, false},   {SIGTERM, {.termination = SIGTERM}, true},
        {SIGHUP, {.termination = SIGHUP}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        terminal::SignalHandlers handlers;
        EXPECT_FALSE(handlers.eventsNoted());
        ASSERT_EQ(std::raise(c.signal), 0);
        EXPECT_TRUE(handlers.eventsNoted());
        pollfd wake{handlers.wakeFd(), POLLIN, 0};
        EXPECT_EQ(poll(&wake, 1, 0), 1) << "the wake-up pipe is readable";

        const terminal::SignalEvents events = handlers.take();
        EXPECT_EQ(events.termination, c.seen.termination);
        EXPECT_EQ(events.resized, c.seen.resized);
        EXPECT_EQ(events.stopRequested, c.seen.stopRequested);
        EXPECT_EQ(events.continued, c.seen.continued);
        EXPECT_EQ(handlers.eventsNoted(), c.notedAfterTake);
        EXPECT_EQ(poll(&wake, 1, 0), 0) << "the wake-up pipe is read dry";
    }
}

}  // namespace
