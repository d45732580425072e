// The editor under limits and faults from outside: a file-size limit during
// the backup and during a save, and keys typed while the report pauses.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "EndToEnd.h"
#include "PseudoTerminalPair.h"
#include "QuietSound.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;
using Clock = std::chrono::steady_clock;

constexpr const char* browseFooter = "ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot";
// The sample is 258 bytes: one byte short of it, the copy for the backup
// cannot be written whole, nor can pilot 8's record, the last 32 bytes.
constexpr const char* limitBelowTheFile = "prlimit --fsize=257 ";

std::vector<std::string> leftoverCopies(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".hofedit-copy-")) names.push_back(name);
    }
    return names;
}

TEST_F(EndToEndTest, AFileSizeLimitFailsTheBackupUnseenAndASaveWithDiskFull) {
    struct Case {
        const char* name;
        int pilot;  // 1-8
        const char* shownName;
        bool saved;  // else the save ends in the report
    };
    const Case cases[] = {
        {"within the limit", 1, "Tomas Vrell", true},
        {"across the limit", 8, "Olu Brightwater", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("HALLFAME.BAK"));
        useSample();
        startEditor(limitBelowTheFile);
        ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
        for (int i = 1; i < c.pilot; ++i) session->keys({"Space"});
        ASSERT_TRUE(session->waitFor(c.shownName)) << session->screenText();
        session->keys({"e"});
        ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
        session->keys({"C-End"});
        session->type("Zed");
        session->keys({"F1"});
        if (c.saved) {
            ASSERT_TRUE(session->waitFor("Pilot's Name....... Zed")) << session->screenText();
            session->keys({"Escape"});
        } else {
            ASSERT_TRUE(session->waitFor("Disk full in module ZOLVANE  at address "))
                << session->screenText();
            ASSERT_TRUE(answerReport()) << session->screenText();
        }
        // Ended as usual: the shell's screen is back, and the status is 0.
        ASSERT_TRUE(waitForExit(0)) << session->screenText();
        EXPECT_TRUE(session->waitFor("MARK-BEFORE-EDITOR")) << session->screenText();
        const auto expected =
            c.saved ? testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Zed", 1874250)
                    : e2e::sampleBytes();
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), expected);
        EXPECT_FALSE(std::filesystem::exists(dir.file("HALLFAME.BAK")));
        EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
    }
}

// The editor on a terminal of the test's own, so that a key can follow the
// prompt within the report's pause, which tmux cannot promise.
class DirectTerminal {
  public:
    DirectTerminal(const std::string& directory, const std::vector<std::string>& argv) {
        terminal_ = testing_support::openPseudoTerminal();
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(terminal_.slave.get(), TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(terminal_.slave.get(), fd);
            if (chdir(directory.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            char term[] = "TERM=xterm-256color";
            char* environment[] = {term, nullptr};
            execve(argv[0].c_str(), args.data(), environment);
            _exit(127);
        }
        terminal_.slave.close();
    }
    ~DirectTerminal() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(write(terminal_.master.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Reads the output until text has come; false after the timeout.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            if (!readFor(deadline - Clock::now())) return false;
        }
        return true;
    }
    // The exit status once the program ended within the timeout, reading its output meanwhile.
    std::optional<int> exitStatus(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() >= deadline) break;
            readFor(std::chrono::milliseconds(20));
        }
        return status_;
    }
    const std::string& output() const { return output_; }

  private:
    bool readFor(Clock::duration left) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        pollfd ready{terminal_.master.get(), POLLIN, 0};
        if (ms <= 0 || poll(&ready, 1, static_cast<int>(ms)) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(terminal_.master.get(), buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    testing_support::PseudoTerminalPair terminal_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string output_;
};

TEST_F(EndToEndTest, AKeyTypedInTheReportsPauseDoesNotAnswerIt) {
    useSample();
    // Pilot 1's record lies across the limit: its save ends in the report.
    DirectTerminal editor(
        dir.path(), {"/usr/bin/prlimit", "--fsize=20", e2e::binary, testing_support::quietSound});
    ASSERT_TRUE(editor.waitFor("Tomas Vrell", std::chrono::seconds(15))) << editor.output();
    editor.type("e");
    ASSERT_TRUE(editor.waitFor("F1 - Save Pilot", std::chrono::seconds(15))) << editor.output();
    editor.type("\x1BOP");  // F1
    ASSERT_TRUE(editor.waitFor("Hit any key to return to system", std::chrono::seconds(15)))
        << editor.output();
    editor.type("x");  // at once: well within the pause
    EXPECT_EQ(editor.exitStatus(std::chrono::milliseconds(800)), std::nullopt)
        << "a key typed in the pause ended the wait";
    editor.type("y");
    EXPECT_EQ(editor.exitStatus(std::chrono::seconds(15)), 0);
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
}

// A signal that ends an import while it copies the file for the backup: the
// copy goes with it, and nothing else is touched. The file is large (and
// sparse) so that the copy is caught while it is written.
TEST(ImportSignalTest, AnImportEndedByASignalLeavesNoCopyBehind) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        testing_support::TempDir dir;
        const std::string file = dir.file("HALLFAME");
        testing_support::writeBytes(file, e2e::sampleBytes());
        ASSERT_EQ(truncate(file.c_str(), off_t{1} << 30), 0);
        testing_support::writeBytes(dir.file("doc.json"),
                                    {'[', '{', '"', 'n', 'u', 'm', 'b', 'e', 'r', '"', ':', '1',
                                     ',', '"', 'r', 'a', 'n', 'k', '"', ':', '2', '}', ']'});
        testing_support::ChildProcess import(
            {{e2e::binary, "--import=doc.json"}, {}, dir.path(), {}, -1});
        bool caught = false;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!caught && import.running() && Clock::now() < deadline) {
            caught = !leftoverCopies(dir.path()).empty();
            if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(caught) << "the copy was never seen";
        ASSERT_EQ(kill(import.pid(), signal), 0);
        std::optional<int> status;
        while (!(status = import.status()) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(dir.file("HALLFAME.BAK")));
        EXPECT_EQ(std::filesystem::file_size(file), std::uintmax_t{1} << 30);
        std::vector<uint8_t> head(e2e::sampleBytes().size());
        std::ifstream(file, std::ios::binary)
            .read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, e2e::sampleBytes());
    }
}

}  // namespace
