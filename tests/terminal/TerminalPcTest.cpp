#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Escaped.h"
#include "KeyboardStacks.h"
#include "PseudoTerminalPair.h"
#include "TerminalEnd.h"
#include "terminal/TerminalPc.h"

namespace {

using namespace std::chrono_literals;
using posix::FileDescriptor;
using terminal::TerminalPc;

// Generous: the children run under the sanitizers, maybe on a loaded machine.
constexpr auto patience = 30s;

const std::string smiley = "\u263A";     // CP437 01h
const std::string leftArrow = "\u2190";  // CP437 1Bh
const std::string enterAlternate = "\x1B[?1049h";
const std::string leaveAlternate = "\x1B[?1049l";
const std::string protocolQuery = "\x1B[?u\x1B[c";
const std::string protocolPush = "\x1B[>1u";
const std::string protocolPop = "\x1B[<u";
// What a terminal with the keyboard protocol answers to the query, and what one without does.
const std::string flagsAnswer = "\x1B[?0u";
const std::string attributesAnswer = "\x1B[?62;22c";

std::string printable(std::string_view bytes) {
    return testing_support::escaped(bytes, false);
}

void drawText(pc::Pc& pc, int row, int column, std::string_view text) {
    for (char ch : text) pc.video().setCell(0, row, column++, static_cast<uint8_t>(ch), 0x07);
}

// The program in the pseudo-terminal: draws "READY" and two control-code
// glyphs, runs `then`, and shows each key it reads on a row of its own
// until 'q'. A termination request ends it as main does: restore, then die
// of the signal.
int runProgram(const std::function<void(TerminalPc&)>& then) {
    std::unique_ptr<TerminalPc> pc;
    try {
        pc = TerminalPc::openControllingTerminal();
        drawText(*pc, 0, 0, "READY");
        pc->video().setCell(0, 0, 6, 0x01, 0x1E);
        pc->video().setCell(0, 0, 7, 0x1B, 0x1E);
        pc->video().cursor[0] = {0, 10};
        if (then) then(*pc);
        for (int count = 0;; ++count) {
            const pc::BiosKey key = pc->readKey(true);
            char text[32];
            std::snprintf(text, sizeof text, "KEY%d=%04X", count, key.word());
            drawText(*pc, 1 + count % 24, 0, text);
            if (key.character == 'q') break;
        }
        pc.reset();
        return 0;
    } catch (const terminal::TerminationRequested& request) {
        pc.reset();
        terminal::raiseWithDefaultAction(request.signal);
    } catch (const std::exception&) {
        return 3;
    }
}

// A pseudo-terminal with a session on it: a session leader acting as a small
// job-control shell, and the program in its own foreground process group.
// The leader reports what becomes of the program through a pipe.
class Session {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // suspend: the terminal's suspend character, where not the usual Ctrl-Z.
    explicit Session(std::function<void(TerminalPc&)> then = {}, Environment environment = {},
                     int rows = 25, std::optional<cc_t> suspend = std::nullopt) {
        auto pty = testing_support::openPseudoTerminal(80, rows);
        if (!pty.master) return;
        terminal_.attach(std::move(pty.master));
        slave_ = std::move(pty.slave);
        const int master = terminal_.fd();
        const int slave = slave_.get();
        if (suspend) {
            termios settings{};
            tcgetattr(slave, &settings);
            settings.c_cc[VSUSP] = *suspend;
            tcsetattr(slave, TCSANOW, &settings);
        }
        tcgetattr(slave, &original_);
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2";
        leader_ = fork();
        if (leader_ == 0) {
            ::close(master);
            ::close(report[0]);
            lead(slave, report[1], then, environment);
        }
        ::close(report[1]);
        report_ = FileDescriptor(report[0]);
        const std::string pid = nextReport();
        if (pid.rfind("pid ", 0) == 0) program_ = std::stoi(pid.substr(4));
    }

    ~Session() {
        if (program_ > 0) kill(program_, SIGKILL);
        if (leader_ > 0) {
            kill(leader_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
    }

    pid_t program() const { return program_; }
    const termios& original() const { return original_; }
    termios current() const {
        termios settings{};
        tcgetattr(slave_.get(), &settings);
        return settings;
    }
    const std::string& output() const { return terminal_.output(); }

    std::size_t waitFor(std::string_view needle, std::size_t from = 0) {
        return terminal_.waitFor(needle, from);
    }
    // Reads what is there now and what comes within a short while.
    void drain() { terminal_.drain(200ms); }

    // Whether `needle` appears at or after `from`, read as waitFor does; on
    // failure, what came from there instead.
    testing::AssertionResult shows(std::string_view needle, std::size_t from = 0) {
        if (waitFor(needle, from) != std::string::npos) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "no " << printable(needle) << " in "
               << printable(std::string_view(output()).substr(std::min(from, output().size())));
    }
    void type(std::string_view bytes) { terminal_.type(bytes); }
    // Types 'q', on which the program ends, and reads all it wrote on the way out.
    void quit() {
        type("q");
        EXPECT_EQ(nextReport(), "exited 0");
        drain();
    }
    // Types bytes as a paste does; false when the program stopped taking them.
    bool paste(std::string_view bytes) { return terminal_.paste(bytes); }
    void resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(ioctl(terminal_.fd(), TIOCSWINSZ, &size), 0);
    }
    // Waits, reading nothing, until the terminal takes no more output: the
    // program's writes to it then wait. Two looks apart, as a write under way
    // holds the terminal for a moment too.
    bool waitUntilFull() {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (int full = 0; full < 2 && std::chrono::steady_clock::now() < deadline;) {
            pollfd room{slave_.get(), POLLOUT, 0};
            full = poll(&room, 1, 0) >= 0 && (room.revents & POLLOUT) == 0 ? full + 1 : 0;
            std::this_thread::sleep_for(10ms);
        }
        return std::chrono::steady_clock::now() < deadline;
    }
    void hangUp() {
        terminal_.close();
        slave_.reset();
    }

    // The leader's next line: "pid N", "stopped", "exited N" or "signaled N".
    // Unless told not to, it reads the terminal meanwhile.
    std::string nextReport(bool readTerminal = true) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{report_.get(), POLLIN, 0}, {terminal_.fd(), POLLIN, 0}};
            // Keep reading the terminal so the program never blocks on a full pty.
            if (poll(fds, terminal_ && readTerminal ? 2 : 1, 100) <= 0) continue;
            if (fds[1].revents & POLLIN) terminal_.readSome(std::chrono::steady_clock::now());
            if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
            char c;
            if (::read(report_.get(), &c, 1) != 1) return line.empty() ? "no report" : line;
            if (c == '\n') return line;
            line += c;
        }
        return "timed out: " + line;
    }

  private:
    [[noreturn]] static void lead(int slave, int report,
                                  const std::function<void(TerminalPc&)>& then,
                                  const Environment& environment) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        // Outlive the hang-up so as to report how the program ended.
        signal(SIGHUP, SIG_IGN);
        const pid_t program = fork();
        if (program == 0) {
            ::close(report);
            signal(SIGHUP, SIG_DFL);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            setpgid(0, 0);
            sigset_t ttou;
            sigemptyset(&ttou);
            sigaddset(&ttou, SIGTTOU);
            sigprocmask(SIG_BLOCK, &ttou, nullptr);
            tcsetpgrp(slave, getpid());
            sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
            ::close(slave);
            // Known keypad strings and character set whatever runs the tests.
            setenv("TERM", "xterm", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("ESCDELAY");
            unsetenv("COLORTERM");
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            _exit(runProgram(then));
        }
        setpgid(program, program);
        const auto say = [&](const std::string& line) {
            const std::string text = line + "\n";
            [[maybe_unused]] auto written = ::write(report, text.data(), text.size());
        };
        say("pid " + std::to_string(program));
        for (;;) {
            int status = 0;
            if (waitpid(program, &status, WUNTRACED) < 0) _exit(1);
            if (WIFSTOPPED(status)) {
                say("stopped");
            } else if (WIFEXITED(status)) {
                say("exited " + std::to_string(WEXITSTATUS(status)));
                _exit(0);
            } else if (WIFSIGNALED(status)) {
                say("signaled " + std::to_string(WTERMSIG(status)));
                _exit(0);
            }
        }
    }

    testing_support::TerminalEnd terminal_{patience};
    FileDescriptor slave_;
    FileDescriptor report_;
    termios original_{};
    pid_t leader_ = -1;
    pid_t program_ = -1;
};

void expectSameSettings(const termios& actual, const termios& expected) {
    EXPECT_EQ(actual.c_iflag, expected.c_iflag);
    EXPECT_EQ(actual.c_oflag, expected.c_oflag);
    EXPECT_EQ(actual.c_cflag, expected.c_cflag);
    EXPECT_EQ(actual.c_lflag, expected.c_lflag);
    EXPECT_EQ(0, std::memcmp(actual.c_cc, expected.c_cc, sizeof actual.c_cc));
}

void expectRaw(const termios& settings) {
    EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
}

std::string signaled(int signal) {
    return "signaled " + std::to_string(signal);
}

// The two glyphs share a colour, so they go out side by side.
const std::string ready = smiley + leftArrow;

TEST(TerminalPcTest, RunsOnTheAlternateScreenAndPutsEverythingBack) {
    Session session;
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    const std::string setup = session.output().substr(0, shown);
    for (const std::string& mode : {enterAlternate, std::string("\x1B[?7l"),
                                    std::string("\x1B[?1h\x1B="), std::string("\x1B[?25l")}) {
        EXPECT_NE(setup.find(mode), std::string::npos) << printable(mode);
    }
    expectRaw(session.current());

    session.quit();
    const std::string teardown = session.output().substr(shown);
    // Only what was set is undone (the colours, the cursor's look), in the
    // reverse order of setting up, the alternate screen last.
    const std::string undo =
        "\x1B(B\x1B[m\x1B[2 q\x1B[?1l\x1B>\x1B[?7h" + leaveAlternate + "\x1B[23;0;0t";
    EXPECT_NE(teardown.find(undo), std::string::npos) << printable(teardown);
    expectSameSettings(session.current(), session.original());
}

TEST(TerminalPcTest, NeverSendsARawControlByteFromVideoMemory) {
    Session session;
    ASSERT_TRUE(session.shows(ready));
    // 01h and 1Bh went out as glyphs; the only C0 bytes are ESC (sequences)
    // and the entry's own moves: CR, LF (output processing is off) and BS.
    for (unsigned char c : session.output()) {
        if (c < 0x20 && c != 0x1B && c != '\r' && c != '\n' && c != '\b')
            ADD_FAILURE() << "raw byte " << int(c);
    }
}

// Termination signals restore, then end the program as they would have; so do
// fatal ones, through the crash handler. (SIGSEGV and the like are left out:
// the sanitizers of the test build take those over.)
class TerminalPcSignalTest : public testing::TestWithParam<int> {};

TEST_P(TerminalPcSignalTest, SignalRestoresThenEndsTheProgram) {
    Session session;
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    kill(session.program(), GetParam());
    EXPECT_EQ(session.nextReport(), signaled(GetParam()));
    session.drain();
    EXPECT_NE(session.output().find(leaveAlternate, shown), std::string::npos)
        << printable(session.output().substr(shown));
    expectSameSettings(session.current(), session.original());
}

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGABRT, SIGILL, SIGQUIT};

std::string signalName(const testing::TestParamInfo<int>& info) {
    return sigabbrev_np(info.param);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalPcSignalTest, testing::ValuesIn(endingSignals),
                         signalName);

// What the program changed beyond the modes is put back on every way out,
// the crash handler's included: the cursor's colour (set with the PC's
// palette) and a window size the terminal granted.
class TerminalPcPutBackTest : public testing::TestWithParam<int> {};

TEST_P(TerminalPcPutBackTest, CursorColourAndWindowSizeArePutBack) {
    Session session(
        {},
        {{"COLORTERM", "truecolor"}, {"XTERM_VERSION", "XTerm(390)"}, {"TMUX", ""}, {"STY", ""}},
        24);
    ASSERT_TRUE(session.shows("\x1B[8;25;80t"));
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    session.resize(80, 25);
    const auto granted = session.waitFor("\x1B[2J", shown);
    ASSERT_NE(granted, std::string::npos) << printable(session.output());
    // The cursor stands on a grey cell.
    ASSERT_TRUE(session.shows("\x1B]12;#aaaaaa\a", granted));
    const auto before = session.output().size();
    if (GetParam() == 0) {
        session.quit();
    } else {
        kill(session.program(), GetParam());
        EXPECT_EQ(session.nextReport(), signaled(GetParam()));
        session.drain();
    }
    const std::string teardown = session.output().substr(before);
    EXPECT_NE(teardown.find("\x1B]112\a"), std::string::npos) << printable(teardown);
    EXPECT_NE(teardown.find("\x1B[8;24;80t"), std::string::npos) << printable(teardown);
    expectSameSettings(session.current(), session.original());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, TerminalPcPutBackTest,
                         testing::Values(0, SIGTERM, SIGHUP, SIGABRT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("quit")
                                                    : std::string(sigabbrev_np(info.param));
                         });

// After a stop: the terminal given back as it was; after SIGCONT, taken again
// and the screen redrawn. Where the redraw begins, or npos where it did not.
std::size_t stoppedThenBack(Session& session, std::size_t shown) {
    EXPECT_EQ(session.nextReport(), "stopped");
    session.drain();
    const auto left = session.output().find(leaveAlternate, shown);
    EXPECT_NE(left, std::string::npos) << printable(session.output().substr(shown));
    expectSameSettings(session.current(), session.original());
    kill(session.program(), SIGCONT);
    const auto back = session.waitFor(enterAlternate, left);
    EXPECT_NE(back, std::string::npos) << printable(session.output().substr(shown));
    if (back == std::string::npos || !session.shows(ready, back)) return std::string::npos;
    expectRaw(session.current());
    return back;
}

TEST(TerminalPcTest, StopFromOutsideGivesTheTerminalBackAndContinueRedraws) {
    Session session;
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    kill(session.program(), SIGTSTP);
    ASSERT_NE(stoppedThenBack(session, shown), std::string::npos);

    kill(session.program(), SIGTERM);
    EXPECT_EQ(session.nextReport(), signaled(SIGTERM));
    expectSameSettings(session.current(), session.original());
}

TEST(TerminalPcTest, HangUpEndsTheProgramAsSighup) {
    Session session;
    ASSERT_TRUE(session.shows(ready));
    session.hangUp();
    EXPECT_EQ(session.nextReport(), signaled(SIGHUP));
}

TEST(TerminalPcTest, LoneEscIsTheEscKeyAfterTheTimeout) {
    Session session;
    ASSERT_TRUE(session.shows(ready));
    session.type("\x1B");
    EXPECT_TRUE(session.shows("KEY0=011B"));
    session.quit();
}

// Keys typed while the notice hides the screen would act unseen: they are
// dropped, with one bell for the lot.
TEST(TerminalPcTest, SmallTerminalShowsANoticeAndDropsTheKeysTypedMeanwhile) {
    Session session;
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos);
    session.resize(60, 20);
    const auto notice = session.waitFor("this window is 60 \u00D7 20.", shown);
    ASSERT_NE(notice, std::string::npos) << printable(session.output().substr(shown));
    EXPECT_NE(session.output().find("needs at least 80 \u00D7 25;", shown), std::string::npos);
    session.type("x");
    ASSERT_TRUE(session.shows("\a", notice));
    session.type("y\x1B[A");
    session.drain();
    session.resize(80, 25);
    // A full redraw at once: the screen is cleared and drawn again.
    const auto redrawn = session.waitFor("\x1B[2J", notice);
    ASSERT_NE(redrawn, std::string::npos);
    EXPECT_TRUE(session.shows(ready, redrawn));
    const std::string meanwhile = session.output().substr(notice, redrawn - notice);
    EXPECT_EQ(std::count(meanwhile.begin(), meanwhile.end(), '\a'), 1) << printable(meanwhile);
    session.type("k");
    EXPECT_TRUE(session.shows("KEY0=256B", redrawn));
    session.quit();
    EXPECT_EQ(session.output().find("KEY0=2D78"), std::string::npos) << "x was taken";
}

// Esc at the notice leaves the program its own way: it is handed Esc each time
// it looks for a key, a few times at most; the keys typed before stay dropped.
TEST(TerminalPcTest, EscAtTheNoticeHandsTheProgramEscUntilItEnds) {
    Session session([](TerminalPc& pc) { pc.setSmallestView({44, 3}); });
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos);
    session.resize(40, 20);
    const auto notice = session.waitFor("press Esc to leave hofedit", shown);
    ASSERT_NE(notice, std::string::npos) << printable(session.output().substr(shown));
    session.type("x");
    ASSERT_TRUE(session.shows("\a", notice));
    session.type("\x1B");
    session.drain();
    session.resize(80, 25);
    const auto redrawn = session.waitFor("\x1B[2J", notice);
    ASSERT_NE(redrawn, std::string::npos);
    const int last = TerminalPc::escapesToLeave - 1;
    EXPECT_TRUE(session.shows("KEY0=011B", redrawn));
    EXPECT_TRUE(session.shows("KEY" + std::to_string(last) + "=011B", redrawn));
    session.type("k");
    EXPECT_TRUE(session.shows("KEY" + std::to_string(last + 1) + "=256B", redrawn));
    session.quit();
    EXPECT_EQ(session.output().find("=2D78"), std::string::npos) << "x was taken";
}

// With ISIG off the suspend character arrives as a key: where the terminal
// has one set, that key stops the program as SIGTSTP does (the terminal given
// back, taken again on SIGCONT); any other key, Ctrl-Z included, is a key.
struct SuspendCase {
    const char* name;
    std::optional<cc_t> suspend;  // none: the terminal's own, Ctrl-Z
    std::string before;           // typed first, and shown
    std::string typed;
    bool stops;
};
const SuspendCase suspendCases[] = {
    {"Ctrl-Z", std::nullopt, "", "\x1A", true},
    {"Ctrl-Z in the keyboard protocol's form", std::nullopt, flagsAnswer + attributesAnswer,
     "\x1B[122;5u", true},
    {"Ctrl-Y where it is the suspend character", 0x19, "", "\x19", true},
    {"Ctrl-Z where Ctrl-Y is the suspend character", 0x19, "", "\x1A", false},
    {"Ctrl-Z where no suspend character is set", _POSIX_VDISABLE, "", "\x1A", false},
};

class TerminalPcSuspendTest : public testing::TestWithParam<SuspendCase> {};

TEST_P(TerminalPcSuspendTest, TheSuspendKeyStopsTheProgram) {
    const auto& c = GetParam();
    Session session({}, {}, 25, c.suspend);
    auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    if (!c.before.empty()) {
        session.type(c.before);
        shown = session.waitFor(protocolPush, shown);
        ASSERT_NE(shown, std::string::npos) << printable(session.output());
    }
    session.type(c.typed);
    if (!c.stops) {
        EXPECT_TRUE(session.shows("KEY0=2C1A", shown));  // Ctrl-Z, as the program reads it
        session.quit();
        return;
    }
    const auto back = stoppedThenBack(session, shown);
    ASSERT_NE(back, std::string::npos);
    session.type("k");
    EXPECT_TRUE(session.shows("KEY0=256B", back));
    session.quit();
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalPcSuspendTest, testing::ValuesIn(suspendCases),
                         testing_support::nameOfCase);

// Where the terminal's family takes the window-size request, a window one row
// short is asked for 25 rows, and given its own size back on the way out.
struct WindowSizeCase {
    const char* name;
    Session::Environment environment;
    bool asked;
};
const WindowSizeCase windowSizeCases[] = {
    {"xterm", {{"XTERM_VERSION", "XTerm(390)"}, {"TMUX", ""}, {"STY", ""}}, true},
    {"a VTE terminal", {{"VTE_VERSION", "7600"}, {"TMUX", ""}, {"STY", ""}}, true},
    {"xterm inside tmux", {{"XTERM_VERSION", "XTerm(390)"}, {"TMUX", "/tmp/t,1,0"}}, false},
    {"another terminal", {{"XTERM_VERSION", ""}, {"VTE_VERSION", ""}}, false},
};

class TerminalPcWindowSizeTest : public testing::TestWithParam<WindowSizeCase> {};

TEST_P(TerminalPcWindowSizeTest, AsksForRoomWhereTheTerminalGivesIt) {
    const auto& c = GetParam();
    Session session({}, c.environment, 24);
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    const std::string request = "\x1B[8;25;80t";
    EXPECT_EQ(session.output().find(request) != std::string::npos, c.asked)
        << printable(session.output().substr(0, shown));
    if (c.asked) {
        // The terminal grants it; the redraw is in 25 rows.
        session.resize(80, 25);
        ASSERT_TRUE(session.shows("\x1B[2J", shown));
    }
    const auto before = session.output().size();
    session.quit();
    const std::string teardown = session.output().substr(before);
    EXPECT_EQ(teardown.find("\x1B[8;24;80t") != std::string::npos, c.asked) << printable(teardown);
    EXPECT_LT(teardown.find(leaveAlternate), teardown.find("\x1B[8;")) << printable(teardown);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPcWindowSizeTest, testing::ValuesIn(windowSizeCases),
                         testing_support::nameOfCase);

// A run of a character of several bytes (here ═ in UTF-8) goes out repeated
// only where xterm itself shows the program: a multiplexer inside it, or
// another terminal, gets every character.
struct RepeatCase {
    const char* name;
    Session::Environment environment;
    bool repeated;
};
// Every variable that tells of something other than xterm, cleared.
Session::Environment xtermItself(Session::Environment more = {}) {
    Session::Environment environment = {{"XTERM_VERSION", "XTerm(390)"}};
    for (const char* name :
         {"TMUX", "STY", "ZELLIJ", "TERM_PROGRAM", "VTE_VERSION", "KONSOLE_VERSION",
          "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "WEZTERM_PANE"})
        environment.emplace_back(name, "");
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}
const RepeatCase repeatCases[] = {
    {"xterm", xtermItself(), true},
    {"xterm inside tmux", xtermItself({{"TMUX", "/tmp/t,1,0"}}), false},
    {"xterm inside screen", xtermItself({{"STY", "1.pts-0.host"}}), false},
    {"a VTE terminal started from xterm", xtermItself({{"VTE_VERSION", "7600"}}), false},
    {"another terminal", {{"XTERM_VERSION", ""}, {"TMUX", ""}, {"STY", ""}}, false},
};

class TerminalPcRepeatTest : public testing::TestWithParam<RepeatCase> {};

TEST_P(TerminalPcRepeatTest, RepeatsACharacterOfSeveralBytesOnlyInXtermItself) {
    const auto& c = GetParam();
    Session session(
        [](TerminalPc& pc) {
            for (int column = 20; column < 26; ++column)
                pc.video().setCell(0, 2, column, 0xCD, 0x1E);
        },
        c.environment);
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    ASSERT_NE(session.waitFor("\u2550"), std::string::npos) << printable(session.output());
    const bool repeated = session.output().find("\u2550\x1B[5b") != std::string::npos;
    const bool written =
        session.output().find("\u2550\u2550\u2550\u2550\u2550\u2550") != std::string::npos;
    EXPECT_EQ(repeated, c.repeated) << printable(session.output());
    EXPECT_EQ(written, !c.repeated) << printable(session.output());
    session.quit();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPcRepeatTest, testing::ValuesIn(repeatCases),
                         testing_support::nameOfCase);

// A window the user resized meanwhile keeps the size the user gave it.
TEST(TerminalPcTest, AWindowResizedByTheUserKeepsItsSize) {
    Session session({}, {{"XTERM_VERSION", "XTerm(390)"}, {"TMUX", ""}, {"STY", ""}}, 24);
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos);
    ASSERT_TRUE(session.shows("\x1B[8;25;80t"));
    session.resize(80, 25);
    ASSERT_TRUE(session.shows("\x1B[2J", shown));
    const auto granted = session.output().size();
    session.resize(100, 30);
    ASSERT_TRUE(session.shows("\x1B[2J", granted));
    session.quit();
    EXPECT_EQ(session.output().find("\x1B[8;24;80t"), std::string::npos);
}

TEST(TerminalPcTest, OneBellPerBeepAndPerRunOfTones) {
    Session session([](TerminalPc& pc) {
        pc.pause(1);  // shows READY first
        // A two-tone beep on the directly driven speaker ...
        pc.speakerOn(880);
        pc.busyWait(5);
        pc.speakerOn(440);
        pc.busyWait(5);
        pc.speakerOff();
        // ... and a run of two queued tones, long enough not to run dry in between.
        pc.queueTone(440, 5000);
        pc.queueTone(880, 5000);
        pc.silenceTones();
        drawText(pc, 2, 0, "DONE");
    });
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos);
    const auto done = session.waitFor("DONE", shown);
    ASSERT_NE(done, std::string::npos);
    const std::string between = session.output().substr(shown, done - shown);
    EXPECT_EQ(std::count(between.begin(), between.end(), '\a'), 2) << printable(between);
    kill(session.program(), SIGTERM);
    EXPECT_EQ(session.nextReport(), signaled(SIGTERM));
}

TEST(TerminalPcTest, WithoutAControllingTerminalThrowsNoTerminal) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();  // a new session has no controlling terminal
        try {
            TerminalPc::openControllingTerminal();
        } catch (const terminal::NoTerminal& error) {
            _exit(std::string(error.what()).find("terminal") != std::string::npos ? 0 : 2);
        } catch (...) {
            _exit(3);
        }
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminalPcTest, RefusesADescriptorThatIsNoTerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    EXPECT_THROW(TerminalPc pc(fds[1]), terminal::NoTerminal);
}

// Whatever happened, the terminal's keyboard stacks end as they began, and
// the program's one entry only ever sat on the alternate screen's.
void expectStacksAsFound(const std::string& output) {
    const auto stacks = testing_support::keyboardStacksAfter(output);
    EXPECT_EQ(stacks.main, 0) << printable(output);
    EXPECT_EQ(stacks.alternate, 0) << printable(output);
    EXPECT_EQ(stacks.deepestMain, 0) << printable(output);
    EXPECT_EQ(stacks.deepestAlternate, 1) << printable(output);
}

// Plays a terminal answering the keyboard protocol query: with the protocol's
// flags and then the device attributes, or, without it, the attributes only.
// Returns where the answered session's output goes on from.
std::size_t answerKeyboardQuery(Session& session, bool supported) {
    const auto asked = session.waitFor(protocolQuery);
    EXPECT_NE(asked, std::string::npos) << printable(session.output());
    session.type(supported ? flagsAnswer + attributesAnswer : attributesAnswer);
    return asked == std::string::npos ? 0 : asked + protocolQuery.size();
}

// The answers are taken out of the input, never seen as keys. Where the
// terminal has the protocol, it is pushed after entering the alternate screen
// and popped before leaving it, and Esc then needs no timeout at all: there
// the timeout is longer than the test's patience, and Esc still arrives.
// Where only the attributes answer, nothing is pushed and the lone Esc still
// waits for the timeout, and is the Esc key after it.
TEST(TerminalPcKeyboardProtocol, PushedWhereAnsweredAndPoppedOnExit) {
    struct Case {
        const char* name;
        bool supported;
        Session::Environment environment;
        std::string esc;
    };
    const Case cases[] = {
        {"the protocol's flags answer", true, {{"ESCDELAY", "60000"}}, "\x1B[27u"},
        {"only the attributes answer", false, {}, "\x1B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session({}, c.environment);
        ASSERT_TRUE(session.shows(ready));
        std::size_t from = answerKeyboardQuery(session, c.supported);
        if (c.supported) {
            from = session.waitFor(protocolPush, from);
            ASSERT_NE(from, std::string::npos) << printable(session.output());
            EXPECT_LT(session.output().find(enterAlternate), from);
        }
        session.type("a");
        EXPECT_TRUE(session.shows("KEY0=1E61", from));
        session.type(c.esc);
        EXPECT_TRUE(session.shows("KEY1=011B", from));
        session.quit();
        if (!c.supported) {
            EXPECT_EQ(session.output().find(protocolPush), std::string::npos);
            EXPECT_EQ(session.output().find(protocolPop), std::string::npos);
            continue;
        }
        const auto popped = session.output().find(protocolPop, from);
        ASSERT_NE(popped, std::string::npos) << printable(session.output().substr(from));
        EXPECT_NE(session.output().find(leaveAlternate, popped), std::string::npos)
            << printable(session.output().substr(from));
        expectStacksAsFound(session.output());
    }
}

// Keys typed before a report shows are thrown away; an answer among them is
// still taken.
TEST(TerminalPcKeyboardProtocol, AnswerAmongDiscardedKeysIsKept) {
    int typed[2];
    ASSERT_EQ(pipe(typed), 0);
    FileDescriptor typedRead(typed[0]);
    FileDescriptor typedWrite(typed[1]);
    Session session([&typedRead](TerminalPc& pc) {
        // Busy elsewhere: the answer comes meanwhile and waits unread.
        char told = 0;
        if (::read(typedRead.get(), &told, 1) != 1) _exit(5);
        FileDescriptor terminal(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
        pollfd typedIn{terminal.get(), POLLIN, 0};
        poll(&typedIn, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
        pc.flushKeyboard();
    });
    const auto asked = session.waitFor(protocolQuery);
    ASSERT_NE(asked, std::string::npos) << printable(session.output());
    session.type("x" + flagsAnswer + attributesAnswer);
    ASSERT_EQ(::write(typedWrite.get(), "t", 1), 1);
    const auto pushed = session.waitFor(protocolPush, asked);
    ASSERT_NE(pushed, std::string::npos) << printable(session.output().substr(asked));
    ASSERT_TRUE(session.shows(ready, pushed));
    session.type("a");
    EXPECT_TRUE(session.shows("KEY0=1E61", pushed));
    session.quit();
}

// Every signal that ends the program pops the protocol before the alternate
// screen goes, the crash handler's prepared string included.
class TerminalPcKeyboardProtocolSignal : public testing::TestWithParam<int> {};

TEST_P(TerminalPcKeyboardProtocolSignal, SignalPopsTheProtocol) {
    Session session;
    ASSERT_TRUE(session.shows(ready));
    const auto pushed = session.waitFor(protocolPush, answerKeyboardQuery(session, true));
    ASSERT_NE(pushed, std::string::npos) << printable(session.output());
    kill(session.program(), GetParam());
    EXPECT_EQ(session.nextReport(), signaled(GetParam()));
    session.drain();
    const std::string teardown = session.output().substr(pushed + protocolPush.size());
    const auto popped = teardown.find(protocolPop);
    ASSERT_NE(popped, std::string::npos) << printable(teardown);
    EXPECT_NE(teardown.find(leaveAlternate, popped), std::string::npos) << printable(teardown);
    expectSameSettings(session.current(), session.original());
    expectStacksAsFound(session.output());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalPcKeyboardProtocolSignal,
                         testing::ValuesIn(endingSignals), signalName);

TEST(TerminalPcKeyboardProtocol, StopPopsItAndContinuePushesItAgain) {
    Session session;
    ASSERT_TRUE(session.shows(ready));
    const auto pushed = session.waitFor(protocolPush, answerKeyboardQuery(session, true));
    ASSERT_NE(pushed, std::string::npos) << printable(session.output());
    kill(session.program(), SIGTSTP);
    ASSERT_EQ(session.nextReport(), "stopped");
    session.drain();
    const auto popped = session.output().find(protocolPop, pushed);
    ASSERT_NE(popped, std::string::npos) << printable(session.output().substr(pushed));
    const auto left = session.output().find(leaveAlternate, popped);
    EXPECT_NE(left, std::string::npos) << printable(session.output().substr(pushed));

    kill(session.program(), SIGCONT);
    const auto back = session.waitFor(enterAlternate, popped);
    ASSERT_NE(back, std::string::npos) << printable(session.output().substr(popped));
    EXPECT_TRUE(session.shows(protocolPush, back));
    // Asked only once: the answer is known.
    EXPECT_EQ(session.output().find(protocolQuery, back), std::string::npos);
    session.type("\x1B[27u");
    EXPECT_TRUE(session.shows("KEY0=011B", back));
    session.quit();
    expectStacksAsFound(session.output());
}

// SIGSTOP gives nothing back; on SIGCONT the modes are set again, and the
// protocol's entry replaces the one already on the stack.
TEST(TerminalPcKeyboardProtocol, ContinueAfterSigstopLeavesOneEntry) {
    Session session;
    ASSERT_TRUE(session.shows(ready));
    const auto pushed = session.waitFor(protocolPush, answerKeyboardQuery(session, true));
    ASSERT_NE(pushed, std::string::npos) << printable(session.output());
    kill(session.program(), SIGSTOP);
    ASSERT_EQ(session.nextReport(), "stopped");
    session.drain();
    const auto stopped = session.output().size();
    kill(session.program(), SIGCONT);
    const auto back = session.waitFor(enterAlternate, stopped);
    ASSERT_NE(back, std::string::npos) << printable(session.output().substr(stopped));
    session.type("\x1B[27u");
    EXPECT_TRUE(session.shows("KEY0=011B", back));
    session.quit();
    expectStacksAsFound(session.output());
}

// A long ESCDELAY keeps the ESC waiting, so a key typed a moment after it
// is Alt with that key, not Esc and then the key.
TEST(TerminalPcTest, EscDelayFromTheEnvironmentSetsTheTimeout) {
    Session session({}, {{"ESCDELAY", "20000"}});
    ASSERT_TRUE(session.shows(ready));
    session.type("\x1B");
    std::this_thread::sleep_for(300ms);  // six times the usual timeout
    session.type("x");
    EXPECT_TRUE(session.shows("KEY0=2D00"));
    session.quit();
}

TEST(TerminalPcTest, EscDelayValues) {
    const std::pair<const char*, std::chrono::milliseconds> cases[] = {
        {nullptr, TerminalPc::escTimeout},
        {"", TerminalPc::escTimeout},
        {"0", 0ms},
        {"25", 25ms},
        {"1000", 1000ms},
        {"60000", 60000ms},
        {"60001", TerminalPc::escTimeout},
        {"99999999999999999999", TerminalPc::escTimeout},
        {"-5", TerminalPc::escTimeout},
        {"10ms", TerminalPc::escTimeout},
        {" 10", TerminalPc::escTimeout},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(TerminalPc::escTimeoutFrom(value).count(), expected.count())
            << (value ? value : "(unset)");
    }
}

// A 22-cell field as the field editor keeps it, until Enter: each key past
// the end is refused with the field editor's two-tone beep. Then its text
// shows as FIELD=[...].
void fillAField(TerminalPc& pc) {
    std::string field;
    for (;;) {
        const pc::BiosKey key = pc.readKey(true);
        if (key.character == '\r') break;
        if (field.size() < 22) {
            field += static_cast<char>(key.character);
            continue;
        }
        pc.speakerOn(1193182.0 / 1331);
        pc.busyWait(33);
        pc.speakerOn(1193182.0 / 1587);
        pc.busyWait(47);
        pc.speakerOff();
    }
    drawText(pc, 2, 0, "FIELD=[" + field + "]");
}

TEST(TerminalPcTest, APasteIntoAFullFieldIsTakenAtOnceWithOneBeep) {
    Session session(fillAField);
    const auto shown = session.waitFor(ready);
    ASSERT_NE(shown, std::string::npos) << printable(session.output());
    std::string text;
    for (int i = 0; i < 10000; ++i) text += static_cast<char>('a' + i % 26);
    // Every character after the 22nd is refused with a beep.
    ASSERT_TRUE(session.paste(text + "\r")) << "the program stopped reading";
    const auto done = session.waitFor("FIELD=[" + text.substr(0, 22) + "]", shown);
    ASSERT_NE(done, std::string::npos) << printable(session.output().substr(shown));
    const std::string between = session.output().substr(shown, done - shown);
    EXPECT_EQ(std::count(between.begin(), between.end(), '\a'), 1) << "one beep for the paste";
    session.quit();
}

TEST(TerminalPcTest, KeysAreReadWhileABeepSoundsSoALoneEscStaysEsc) {
    Session session([](TerminalPc& pc) {
        drawText(pc, 2, 0, "BEEPING");
        pc.speakerOn(440);
        pc.busyWait(1500);
        pc.speakerOff();
    });
    ASSERT_TRUE(session.shows("BEEPING"));
    session.type("\x1B");
    std::this_thread::sleep_for(4 * TerminalPc::escTimeout);
    session.type("x");
    // Esc, then x: not Alt-x, as when both are read together after the wait.
    EXPECT_TRUE(session.shows("KEY1=2D78"));
    EXPECT_NE(session.output().find("KEY0=011B"), std::string::npos) << printable(session.output());
    session.quit();
}

class TerminalPcUnreadTest : public testing::TestWithParam<int> {};

TEST_P(TerminalPcUnreadTest, TerminationEndsTheProgramWhileTheTerminalIsNotRead) {
    Session session([](TerminalPc& pc) {
        // Whole new screens, one after the other, until the terminal stops
        // taking them; no two cells alike, so that nothing shortens them.
        for (uint8_t frame = 0;; ++frame) {
            for (int row = 0; row < pc::TextVideo::rows; ++row) {
                for (int column = 0; column < pc::TextVideo::columns; ++column) {
                    pc.video().setCell(0, row, column,
                                       static_cast<uint8_t>('A' + (frame + column) % 26),
                                       static_cast<uint8_t>(1 + frame % 15));
                }
            }
            pc.pause(1);
        }
    });
    ASSERT_TRUE(session.shows("ABCD"));
    // Nothing reads the terminal from here on: the program's writes fill it and wait.
    ASSERT_TRUE(session.waitUntilFull()) << "the terminal never filled";
    kill(session.program(), GetParam());
    EXPECT_EQ(session.nextReport(false), signaled(GetParam()));
    expectSameSettings(session.current(), session.original());
}

// The crash signals too: their handler writes its prepared restore string
// into the full terminal, gives up on it soon, and dies of the signal.
INSTANTIATE_TEST_SUITE_P(Signals, TerminalPcUnreadTest,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGILL),
                         signalName);

// Typed characters are read in the locale's character set, the one the
// screen goes out in: Latin-1 bytes where the locale says ISO-8859-1 (a
// locale this machine need not have generated), ASCII only in the C locale.
struct TypedInLocale {
    const char* locale;
    const char* typed;
    const char* shown;
};

void PrintTo(const TypedInLocale& c, std::ostream* os) {
    *os << c.locale << " \"" << testing_support::escaped(c.typed) << '"';
}

class TerminalPcLocaleTest : public testing::TestWithParam<TypedInLocale> {};

TEST_P(TerminalPcLocaleTest, ReadsTypedCharactersInTheLocalesSet) {
    Session session({}, {{"LC_ALL", GetParam().locale}});
    ASSERT_TRUE(session.shows("READY"));
    session.type(std::string(GetParam().typed) + "a");
    EXPECT_TRUE(session.shows(GetParam().shown));
    session.quit();
}

const TypedInLocale typedInLocales[] = {
    {"C.UTF-8", "\xC3\xA9", "KEY0=0082"},           // é in UTF-8
    {"en_US.ISO-8859-1", "\xE9", "KEY0=0082"},      // é in Latin-1
    {"en_US.ISO-8859-1", "\xC3\xA9", "KEY0=1E61"},  // no CP437 letters in Latin-1 Ã ©
    {"C", "\xC3\xA9", "KEY0=1E61"},                 // ASCII only
};

INSTANTIATE_TEST_SUITE_P(Locales, TerminalPcLocaleTest, testing::ValuesIn(typedInLocales));

}  // namespace
