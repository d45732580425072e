/*
 * Starts programs with fork and execvpe, each in a process group of its own, and turns the way
 * they end into one number. ChildProcess and runCommand share spawn: the first leaves the program
 * running, with its output in a file or /dev/null, and polls for its end; the second reads two
 * pipes until they close and then waits for the program.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// The pointers lead into the strings' own buffers, so texts must outlive the result and stay
// unchanged. The closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Everything the child needs is prepared before fork: after it only
// async-signal-safe calls are made.
pid_t spawn(const Launch& launch, int outputFd, int errorFd) {
    if (launch.argv.empty()) throw std::invalid_argument("no program to run");
    std::vector<std::string> argvTexts = launch.argv;
    std::vector<std::string> envTexts = launch.environment;
    const auto argv = pointers(argvTexts);
    const auto envp = pointers(envTexts);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        // dup2 leaves close-on-exec off on the copy, so the standard streams survive the exec
        // while the descriptors opened with O_CLOEXEC close.
        dup2(outputFd >= 0 ? outputFd : devNull, STDOUT_FILENO);
        dup2(errorFd >= 0 ? errorFd : devNull, STDERR_FILENO);
        // Clears close-on-exec, without which the exec would close this descriptor.
        if (launch.keepOpen >= 0) fcntl(launch.keepOpen, F_SETFD, 0);
        // _exit leaves the caller's exit handlers and unflushed buffers alone. 126 stands for a
        // directory that could not be entered, 127 for a program that could not be started.
        if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        const char message[] = "cannot run the program\n";
        [[maybe_unused]] auto ignored = write(STDERR_FILENO, message, sizeof message - 1);
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so that stop() can never miss the group
    return pid;
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch) {
    int outputFd = -1;
    if (!launch.output.empty()) {
        outputFd = open(launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outputFd < 0) throw std::runtime_error("cannot create " + launch.output);
    }
    try {
        pid_ = spawn(launch, outputFd, outputFd);
    } catch (...) {
        if (outputFd >= 0) close(outputFd);
        throw;
    }
    if (outputFd >= 0) close(outputFd);
}

ChildProcess::~ChildProcess() {
    stop();
}

std::optional<int> ChildProcess::status() {
    // waitpid reports an ended child once, so the result is kept for later calls; while the child
    // runs it returns 0 and the status stays empty.
    if (!status_) {
        int waitStatus = 0;
        if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) status_ = statusOf(waitStatus);
    }
    return status_;
}

bool ChildProcess::running() {
    return !status();
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    // The group may outlive its leader (a terminal's shell and what it runs).
    kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop above watches the leader alone, so the group gets SIGKILL even when the leader has
    // ended in time.
    kill(-pid_, SIGKILL);
    if (!status_) {
        int waitStatus = 0;
        if (waitpid(pid_, &waitStatus, 0) == pid_) status_ = statusOf(waitStatus);
    }
}

CommandResult runCommand(const Launch& launch, std::string* errorOutput) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = -1;
    try {
        pid = spawn(launch, outPipe[1], errPipe[1]);
    } catch (...) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        throw;
    }
    // The parent's copies of the write ends must go, or the reads below would never see the end of
    // the output.
    close(outPipe[1]);
    close(errPipe[1]);
    // Standard error is read after standard output: both are small enough for
    // a pipe's buffer except xwd's image, which comes on standard output.
    CommandResult result{0, {}};
    std::string error;
    char buffer[65536];
    for (auto [fd, text] : {std::pair{outPipe[0], &result.output}, std::pair{errPipe[0], &error}}) {
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text->append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
    }
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    result.status = statusOf(waitStatus);
    if (errorOutput) *errorOutput += error;
    return result;
}

}  // namespace testing_support
