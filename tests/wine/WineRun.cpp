/*
 * Builds the shell words that run a Windows program under Wine, and runs it or the Linux build
 * with both output streams captured. command() only checks its needs and returns text, which
 * runExe passes on to runIn. runIn lets a shell do the work and reads the streams back from
 * scratch files. command() and unixPath read HOFEDIT_WINE_PREFIX afresh on each call, so a test
 * that changes the variable moves later calls to another prefix.
 */
#include "WineRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "TmuxSession.h"

namespace wine {

namespace {

// A file that cannot be opened reads as an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string command(const std::string& program, const std::string& alsaConfig,
                    const std::string& display) {
    const char* prefix = std::getenv("HOFEDIT_WINE_PREFIX");
    if (!onPath("wine")) {
        // ADD_FAILURE records the failure but does not leave the function, so the empty string is
        // what tells the caller to stop.
        ADD_FAILURE() << "wine is missing: Debian's wine package runs these tests "
                         "(scripts/install-deps.sh installs it)";
        return "";
    }
    // A path is a program of the build; a bare name one of Wine's own (cmd).
    if (program.find('/') != std::string::npos && access(program.c_str(), R_OK) != 0) {
        ADD_FAILURE() << program
                      << " is missing: make windows-test builds it (with Debian's mingw-w64 and "
                         "g++-mingw-w64-x86-64-posix)";
        return "";
    }
    // Checked before the return below, which builds std::string from prefix: a null pointer there
    // is undefined behaviour.
    if (prefix == nullptr) {
        ADD_FAILURE() << "HOFEDIT_WINE_PREFIX is not set: run these tests through ctest";
        return "";
    }
    using testing_support::shellQuote;
    // Wine reads the arguments and the file names in the locale's character set.
    return std::string("env -u WAYLAND_DISPLAY ") +
           (display.empty() ? "-u DISPLAY" : "DISPLAY=" + shellQuote(display)) +
           " LC_ALL=C.UTF-8 HOME=" + shellQuote(std::string(prefix) + ".home") +
           " WINEPREFIX=" + shellQuote(prefix) + " WINEDEBUG=-all " +
           (alsaConfig.empty()
                ? std::string(
                      "'WINEDLLOVERRIDES=winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d'")
                : "'WINEDLLOVERRIDES=winepulse.drv=d;mscoree=d;mshtml=d' ALSA_CONFIG_PATH=" +
                      shellQuote(alsaConfig)) +
           " setpriv --reuid=" + user + " --regid=" + user + " --clear-groups wine " +
           shellQuote(program);
}

namespace {

int runIn(const std::string& workDir, const std::string& run, const std::string& arguments,
          std::string& out, std::string& err) {
    testing_support::TempDir scratch;
    chmod(scratch.path().c_str(), 0777);
    using testing_support::shellQuote;
    // setsid takes away the controlling terminal, and -w makes it wait and pass on the program's
    // exit status. If cd fails, nothing runs and neither file is created, so out and err come back
    // empty.
    const std::string line = "cd " + shellQuote(workDir) + " && setsid -w " + run + " " +
                             arguments + " >" + shellQuote(scratch.file("out.txt")) + " 2>" +
                             shellQuote(scratch.file("err.txt")) + " </dev/null";
    const int status = std::system(line.c_str());
    out = readText(scratch.file("out.txt"));
    err = readText(scratch.file("err.txt"));
    // system() gives a wait status, not an exit code: 256 means exit 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runExe(const std::string& workDir, const std::string& arguments, std::string& out,
           std::string& err) {
    const std::string run = command(exe);
    // No exit status is -1, as they run from 0 to 255; out and err keep their old contents here.
    if (run.empty()) return -1;
    return runIn(workDir, run, arguments, out, err);
}

int runLinux(const std::string& workDir, const std::string& arguments, const std::string& stateHome,
             std::string& out, std::string& err) {
    using testing_support::shellQuote;
    // env sets the variables because setsid, put before these words, expects a command and not
    // shell assignments.
    return runIn(workDir,
                 "env LC_ALL=C.UTF-8 XDG_STATE_HOME=" + shellQuote(stateHome) + " " +
                     shellQuote(HOFEDIT_BINARY),
                 arguments, out, err);
}

std::string unixPath(const std::string& windowsPath) {
    const char* prefix = std::getenv("HOFEDIT_WINE_PREFIX");
    // Drops the drive, colon and backslash: "Z:\tmp\a" leaves "tmp\a", which ends as "/tmp/a".
    std::string path = windowsPath.size() >= 3 ? windowsPath.substr(3) : "";
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (windowsPath.starts_with("Z:\\")) return "/" + path;
    if (windowsPath.starts_with("C:\\") && prefix != nullptr)
        return std::string(prefix) + "/drive_c/" + path;
    // Other drives, relative paths and C: without a prefix come back unchanged, backslashes
    // included.
    return windowsPath;
}

}  // namespace wine
