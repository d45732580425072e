// The built program on a pseudo-terminal whose other end this test plays: a
// terminal that has the keyboard protocol, answering the program's query.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "Escaped.h"
#include "KeyboardStacks.h"
#include "TempDir.h"
#include "TerminalEnd.h"
#include "posix/FileDescriptor.h"

namespace {

using namespace std::chrono_literals;

constexpr auto patience = 30s;

const std::string protocolQuery = "\x1B[?u\x1B[c";
const std::string protocolPush = "\x1B[>1u";
const std::string protocolPop = "\x1B[<u";
const std::string leaveAlternate = "\x1B[?1049l";
const std::string escKey = "\x1B[27u";  // Esc as the protocol sends it

std::string printable(std::string_view bytes) {
    return testing_support::escaped(bytes, false);
}

class ProtocolTerminal {
  public:
    // Runs the program in `directory`. Its Esc timeout is longer than the
    // test's patience, so an Esc that only the timeout decided would fail.
    explicit ProtocolTerminal(const std::string& directory) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        int master = -1;
        program_ = forkpty(&master, nullptr, nullptr, &size);
        if (program_ == 0) {
            if (chdir(directory.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            setenv("ESCDELAY", "60000", 1);
            execl(e2e::binary.c_str(), e2e::binary.c_str(), testing_support::quietSound,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (program_ < 0) ADD_FAILURE() << "forkpty failed";
        terminal_.attach(posix::FileDescriptor(master));
    }
    ~ProtocolTerminal() {
        if (program_ > 0 && !status_) {
            kill(program_, SIGKILL);
            waitpid(program_, nullptr, 0);
        }
    }
    ProtocolTerminal(const ProtocolTerminal&) = delete;
    ProtocolTerminal& operator=(const ProtocolTerminal&) = delete;

    const std::string& output() const { return terminal_.output(); }

    std::size_t waitFor(std::string_view needle, std::size_t from = 0) {
        return terminal_.waitFor(needle, from);
    }
    void type(std::string_view bytes) { terminal_.type(bytes); }
    // Reads the rest of the output and reaps the program: its exit status, or
    // none if it did not end within the patience.
    std::optional<int> waitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(program_, &status, WNOHANG) == program_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                terminal_.drain(100ms);
                return status_;
            }
            terminal_.readSome(std::chrono::steady_clock::now() + 50ms);
        }
        return std::nullopt;
    }

  private:
    testing_support::TerminalEnd terminal_{patience};
    pid_t program_ = -1;
    std::optional<int> status_;
};

// Both ways the program ends on a key: Esc on the browse screen, and any key
// on the report that the file is missing. Esc comes whole, without the
// timeout; the protocol is popped before the alternate screen is left.
struct WayOut {
    const char* name;
    bool withFile;
    const char* shown;  // text on the screen that then waits for the key
};

const WayOut waysOut[] = {
    {"EscOnTheBrowseScreen", true, "Hall of Fame Editor"},
    {"KeyOnTheMissingFileReport", false, "Not Found"},
};

void PrintTo(const WayOut& way, std::ostream* os) {
    *os << way.name;
}

class KeyboardProtocolEndToEnd : public testing::TestWithParam<WayOut> {};

TEST_P(KeyboardProtocolEndToEnd, EscEndsAtOnceAndTheProtocolIsPoppedBeforeLeaving) {
    testing_support::TempDir dir;
    if (GetParam().withFile) testing_support::writeBytes(dir.file("HALLFAME"), e2e::sampleBytes());
    ProtocolTerminal terminal(dir.path());
    const auto asked = terminal.waitFor(protocolQuery);
    ASSERT_NE(asked, std::string::npos) << printable(terminal.output());
    terminal.type("\x1B[?0u\x1B[?62;22c");
    const auto pushed = terminal.waitFor(protocolPush, asked);
    ASSERT_NE(pushed, std::string::npos) << printable(terminal.output().substr(asked));
    ASSERT_NE(terminal.waitFor(GetParam().shown), std::string::npos)
        << printable(terminal.output());
    terminal.type(escKey);
    EXPECT_EQ(terminal.waitForExit(), std::optional<int>(0)) << printable(terminal.output());
    const auto popped = terminal.output().find(protocolPop, pushed);
    ASSERT_NE(popped, std::string::npos) << printable(terminal.output().substr(pushed));
    EXPECT_NE(terminal.output().find(leaveAlternate, popped), std::string::npos)
        << printable(terminal.output().substr(popped));
    const auto stacks = testing_support::keyboardStacksAfter(terminal.output());
    EXPECT_EQ(stacks.alternate, 0);
    EXPECT_EQ(stacks.deepestMain, 0);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, KeyboardProtocolEndToEnd, testing::ValuesIn(waysOut),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
