#pragma once
// hofedit.exe under Wine on a terminal (a tmux pane): Wine's console draws
// the program's screen buffer there and turns the terminal's keys into key
// events. Every run is an unprivileged user's (root writes to read-only
// files under Wine too), in the prefix the test run made for that user.
#include <string>

namespace wine {

inline const std::string exe = HOFEDIT_WINDOWS_EXE;
inline const std::string holdFileExe = HOFEDIT_HOLD_FILE_EXE;
inline const std::string codePageExe = HOFEDIT_CODE_PAGE_EXE;
// The path of a program of the build as Wine's drive Z: names it.
inline std::string windowsPath(const std::string& path) {
    std::string out = "Z:" + path;
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}
inline constexpr const char* user = "65534";

// The shell words that run a Windows program: the user, the prefix, the
// environment Wine needs and nothing of a display or sound device. Fails the
// calling test (and returns "") when Wine or the program is missing.
// With alsaConfig, Wine's ALSA driver plays through the ALSA configuration
// at that path (the only sound driver then); without, Wine has no sound device.
// With display (":N"), Wine draws its windows on that X display.
std::string command(const std::string& program, const std::string& alsaConfig = "",
                    const std::string& display = "");

// Runs hofedit.exe in workDir with the arguments (shell words) and no
// terminal; returns its exit status.
int runExe(const std::string& workDir, const std::string& arguments, std::string& out,
           std::string& err);
// The same for the Linux build, its versions kept in stateHome.
int runLinux(const std::string& workDir, const std::string& arguments, const std::string& stateHome,
             std::string& out, std::string& err);

// The Unix path of a path in the Wine prefix of the test run (C:\... or Z:\...).
std::string unixPath(const std::string& windowsPath);

}  // namespace wine
