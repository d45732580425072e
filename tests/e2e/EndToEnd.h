#pragma once
// Shared set-up of the end-to-end tests: the built binary in a tmux server
// of the test's own, in a directory of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PrivateStateHome.h"
#include "QuietSound.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "TmuxSession.h"

namespace e2e {

inline const std::string binary = HOFEDIT_BINARY;
inline const std::string sampleFile = testing_support::sampleFile();

inline std::vector<uint8_t> sampleBytes() {
    return testing_support::readBytes(sampleFile);
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the binary in workDir with no terminal at all (a new session, standard
// input from /dev/null); returns its exit status. arguments are shell words.
inline int runBinary(const std::string& workDir, const std::string& arguments, std::string& out,
                     std::string& err, const std::string& prefix = "") {
    testing_support::TempDir scratch;
    chmod(scratch.path().c_str(), 0777);  // the outputs land here, whoever runs the binary
    const std::string line = "cd " + testing_support::shellQuote(workDir) + " && setsid -w " +
                             prefix + testing_support::shellQuote(binary) + " " + arguments + " >" +
                             testing_support::shellQuote(scratch.file("out.txt")) + " 2>" +
                             testing_support::shellQuote(scratch.file("err.txt")) + " </dev/null";
    const int status = std::system(line.c_str());
    out = readText(scratch.file("out.txt"));
    err = readText(scratch.file("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Readable by an unprivileged user too, for the read-only tests.
        chmod(dir.path().c_str(), 0755);
        // The versions of this test's file, apart from every other test's.
        chmod(state.path().c_str(), 0777);
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    }
    void TearDown() override {
        setenv("XDG_STATE_HOME", testing_support::privateStateHome.path().c_str(), 1);
    }

    void useSample() { testing_support::writeBytes(dir.file("HALLFAME"), sampleBytes()); }

    // Starts a shell, marks its screen, then runs the editor from it; the
    // shell reports the exit status after it. prefix wraps the command (setpriv ...).
    // arguments go to the editor as they are (quote them for the shell).
    void startEditor(const std::string& prefix = "", const std::string& arguments = "") {
        session = std::make_unique<testing_support::TmuxSession>(dir.path(), columns, rows);
        session->command("echo MARK-BEFORE-EDITOR; " + prefix +
                         testing_support::shellQuote(binary) + " " + testing_support::quietSound +
                         " " + arguments + " 2>err.txt; echo \"exit-status=$?\"");
    }

    bool waitForExit(int status = 0) {
        return session->waitFor("exit-status=" + std::to_string(status));
    }

    // Answers the report's prompt: a key typed in its pause is no answer,
    // so the key is typed again until the program has ended with status.
    bool answerReport(const std::string& key = "q", int status = 0) {
        if (!session->waitFor("Hit any key to return to system")) return false;
        for (int attempt = 0; attempt < 30; ++attempt) {
            session->keys({key});
            if (session->waitFor("exit-status=" + std::to_string(status),
                                 std::chrono::milliseconds(500)))
                return true;
        }
        return false;
    }

    // Row 1-25 of the screen.
    std::string row(int number) const {
        const auto rows = session->screen();
        return number <= static_cast<int>(rows.size()) ? rows[number - 1] : std::string();
    }

    testing_support::TempDir dir;
    int columns = 80;  // of the window startEditor opens
    int rows = 25;
    testing_support::TempDir state;
    std::unique_ptr<testing_support::TmuxSession> session;
};

}  // namespace e2e
