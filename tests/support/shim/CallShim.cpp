// A fault at a chosen system call of a program run under LD_PRELOAD: the
// Nth call of one name (on any thread) whose path, or the path of whose
// descriptor, contains a text is signalled, failed, slowed or held. Set by
// the environment:
//   HOFEDIT_SHIM_CALL    open, openat, pwrite, write, fsync, renameat, rename,
//                        unlinkat, ftruncate, pread, read, mkdirat, mkdir, flock
//   HOFEDIT_SHIM_PATH    the text the path must contain (any path when unset)
//   HOFEDIT_SHIM_NTH     which matching call (1 when unset)
//   HOFEDIT_SHIM_ACTION  signal:N (the process gets signal N before the call),
//                        signal-after:N (after it), fail:ERRNO (the call fails),
//                        sleep:MS (that call and every later matching one
//                        waits first), hold:PATH (the file PATH is made, and
//                        the call waits until it is removed)
//   HOFEDIT_SHIM_FIRED   a file made when the action is taken
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Counts the calls that passed both the name and the path test, for the whole process. The threads
// share one atomic count, so a given number, and with it a one-time action, falls to a single
// call.
std::atomic<long> matched{0};

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// RTLD_NEXT looks the name up in the objects after this one in the search order, which leads to
// the C library's function; an ordinary lookup could find the wrapper below, which would then call
// itself without end.
template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void sleepMilliseconds(long milliseconds) {
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    // When a signal interrupts it, nanosleep writes the time still left into wait, so the loop
    // sleeps only for the rest. 2500 ms starts as 2 s and 500,000,000 ns.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Goes to the real open, since a call through the wrapper could be counted as one of the program's
// own. A file already there keeps its content, and a failure to open is not reported.
void makeFile(const char* path) {
    using Open = int (*)(const char*, int, ...);
    static const Open open = real<Open>("open");
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

enum class Outcome { proceed, failed };

// What to do at this call; proceed, or fail it (errno set).
Outcome before(const char* call, const char* path, bool& signalAfter, int& afterSignal) {
    signalAfter = false;
    const char* wanted = setting("HOFEDIT_SHIM_CALL");
    if (wanted == nullptr || std::strcmp(wanted, call) != 0) return Outcome::proceed;
    // With a text set, a call whose path is unknown (null) does not match; with none set it does.
    if (const char* text = setting("HOFEDIT_SHIM_PATH"))
        if (path == nullptr || std::strstr(path, text) == nullptr) return Outcome::proceed;
    const long nth = setting("HOFEDIT_SHIM_NTH") ? std::atol(setting("HOFEDIT_SHIM_NTH")) : 1;
    const long number = ++matched;
    const char* action = setting("HOFEDIT_SHIM_ACTION");
    // Calls before the chosen one pass. With HOFEDIT_SHIM_NTH at 3, calls 1 and 2 leave here;
    // sleep, tested before the exact number, takes 3, 4 and so on, while the other actions take
    // only 3.
    if (action == nullptr || number < nth) return Outcome::proceed;
    const char* colon = std::strchr(action, ':');
    const char* argument = colon != nullptr ? colon + 1 : "";
    // The length of the word before the colon: 12 for signal-after:15, whose argument is then 15.
    // Without a colon the whole text is the word and the argument is empty.
    const std::size_t kind =
        colon != nullptr ? static_cast<std::size_t>(colon - action) : std::strlen(action);
    // Both length and letters must agree; by letters alone, signal would also match signal-after.
    const auto is = [&](const char* name) {
        return std::strlen(name) == kind && std::strncmp(action, name, kind) == 0;
    };
    if (is("sleep")) {
        sleepMilliseconds(std::atol(argument));
        return Outcome::proceed;
    }
    if (number != nth) return Outcome::proceed;
    // Made before the action is carried out, so whoever waits for the file can see it while a held
    // call is still waiting, or after the signal has ended the process.
    if (const char* fired = setting("HOFEDIT_SHIM_FIRED")) makeFile(fired);
    if (is("signal")) {
        kill(getpid(), std::atoi(argument));
        // Delivered to another thread, perhaps: its handler gets a moment.
        sleepMilliseconds(50);
    } else if (is("signal-after")) {
        signalAfter = true;
        afterSignal = std::atoi(argument);
    } else if (is("fail")) {
        // Set after makeFile, which may change errno itself. The wrapper then returns -1 without
        // calling the real function.
        errno = std::atoi(argument);
        return Outcome::failed;
    } else if (is("hold")) {
        // The file has to exist before the first stat, or the wait would end at once. Only the
        // calling thread waits, looking again every 2 ms until stat fails.
        makeFile(argument);
        struct stat status {};
        while (stat(argument, &status) == 0) sleepMilliseconds(2);
    }
    return Outcome::proceed;
}

// The signal goes out whether the real call succeeded or not. The kill and the sleep may change
// errno, so the real call's value is put back for the caller.
void after(bool signalAfter, int signal) {
    if (!signalAfter) return;
    const int saved = errno;
    kill(getpid(), signal);
    sleepMilliseconds(50);
    errno = saved;
}

// The path a descriptor stands for, as the kernel names it.
const char* pathOf(int fd, char (&buffer)[PATH_MAX]) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminating zero, so one byte of the buffer is kept free for it.
    const ssize_t length = readlink(link, buffer, sizeof buffer - 1);
    // Null for a descriptor that is not open; before() then matches it only when no path text is
    // set.
    if (length < 0) return nullptr;
    buffer[length] = '\0';
    return buffer;
}

mode_t modeOf(int flags, va_list& arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// Expands to declarations and not to a closed block, because the wrapper's later call of after()
// uses both variables. On failure the return leaves the wrapper itself.
#define SHIM_GUARD(call, path) \
    bool signalAfter = false;  \
    int afterSignal = 0;       \
    if (before(call, path, signalAfter, afterSignal) == Outcome::failed) return -1

#define SHIM_FD_GUARD(call, fd) \
    char fdPath[PATH_MAX];      \
    SHIM_GUARD(call, pathOf(fd, fdPath))

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    // Taken out before the guard, which may return from the function: va_end must have run by
    // then.
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    SHIM_GUARD("open", path);
    // Looked up once, on the first call that gets past the guard, and kept for later ones.
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    const int result = next(path, flags, mode);
    after(signalAfter, afterSignal);
    return result;
}

// Counts under open as well, so one setting covers both names, whichever the program was built to
// call. The lookup keeps its own name, open64.
int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    SHIM_GUARD("open", path);
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    const int result = next(path, flags, mode);
    after(signalAfter, afterSignal);
    return result;
}

// The path is matched as the caller wrote it: a name relative to the directory does not bring in
// the directory's own path.
int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    SHIM_GUARD("openat", path);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    const int result = next(directory, path, flags, mode);
    after(signalAfter, afterSignal);
    return result;
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    SHIM_GUARD("openat", path);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    const int result = next(directory, path, flags, mode);
    after(signalAfter, afterSignal);
    return result;
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    SHIM_FD_GUARD("pwrite", fd);
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t result = next(fd, buffer, count, offset);
    after(signalAfter, afterSignal);
    return result;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    SHIM_FD_GUARD("pwrite", fd);
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    const ssize_t result = next(fd, buffer, count, offset);
    after(signalAfter, afterSignal);
    return result;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    SHIM_FD_GUARD("pread", fd);
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    const ssize_t result = next(fd, buffer, count, offset);
    after(signalAfter, afterSignal);
    return result;
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    SHIM_FD_GUARD("pread", fd);
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    const ssize_t result = next(fd, buffer, count, offset);
    after(signalAfter, afterSignal);
    return result;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    // The program's own output is left alone: only files on disk count.
    if (fd <= 2) return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, count);
    SHIM_FD_GUARD("write", fd);
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t result = next(fd, buffer, count);
    after(signalAfter, afterSignal);
    return result;
}

ssize_t read(int fd, void* buffer, size_t count) {
    // Descriptors 0 to 2 skip the guard, so reading from them uses up no number.
    if (fd <= 2) return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
    SHIM_FD_GUARD("read", fd);
    static const auto next = real<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t result = next(fd, buffer, count);
    after(signalAfter, afterSignal);
    return result;
}

int fsync(int fd) {
    SHIM_FD_GUARD("fsync", fd);
    static const auto next = real<int (*)(int)>("fsync");
    const int result = next(fd);
    after(signalAfter, afterSignal);
    return result;
}

int ftruncate(int fd, off_t length) {
    SHIM_FD_GUARD("ftruncate", fd);
    static const auto next = real<int (*)(int, off_t)>("ftruncate");
    const int result = next(fd, length);
    after(signalAfter, afterSignal);
    return result;
}

int flock(int fd, int operation) {
    SHIM_FD_GUARD("flock", fd);
    static const auto next = real<int (*)(int, int)>("flock");
    const int result = next(fd, operation);
    after(signalAfter, afterSignal);
    return result;
}

// Only the old name is matched; a text found in the new name alone does not select the call.
int rename(const char* from, const char* to) {
    SHIM_GUARD("rename", from);
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    after(signalAfter, afterSignal);
    return result;
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    SHIM_GUARD("renameat", from);
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromDirectory, from, toDirectory, to);
    after(signalAfter, afterSignal);
    return result;
}

int unlinkat(int directory, const char* path, int flags) {
    SHIM_GUARD("unlinkat", path);
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    const int result = next(directory, path, flags);
    after(signalAfter, afterSignal);
    return result;
}

int mkdir(const char* path, mode_t mode) {
    SHIM_GUARD("mkdir", path);
    static const auto next = real<int (*)(const char*, mode_t)>("mkdir");
    const int result = next(path, mode);
    after(signalAfter, afterSignal);
    return result;
}

int mkdirat(int directory, const char* path, mode_t mode) {
    SHIM_GUARD("mkdirat", path);
    static const auto next = real<int (*)(int, const char*, mode_t)>("mkdirat");
    const int result = next(directory, path, mode);
    after(signalAfter, afterSignal);
    return result;
}

}  // extern "C"
