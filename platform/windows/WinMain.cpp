// hofedit.exe: the command line (program/Program.h) on the Win32 console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program/EditorRun.h"
#include "program/Program.h"
#include "windows/CommandLine.h"
#include "windows/ConsolePc.h"
#include "windows/ConsoleText.h"

namespace {

// The scripting commands write UTF-8; the console shows it as such while the
// program runs, and gets its own code pages back at the end, also when the
// console closes, the user logs off or Ctrl-C ends a command (the process
// ends then without unwinding: the control handler puts them back).
UINT userOutputPage = 0;
UINT userInputPage = 0;

void restoreCodePages() {
    if (userOutputPage != 0) SetConsoleOutputCP(userOutputPage);
    if (userInputPage != 0) SetConsoleCP(userInputPage);
}

// Reached only where the process is about to end: while the editor runs,
// its own handler takes Ctrl-C and Ctrl-Break as keys first.
BOOL WINAPI onConsoleEnd(DWORD) {
    restoreCodePages();
    return FALSE;
}

class Utf8Console {
  public:
    Utf8Console() {
        userOutputPage = GetConsoleOutputCP();
        userInputPage = GetConsoleCP();
        SetConsoleCtrlHandler(onConsoleEnd, TRUE);
        if (userOutputPage != 0) SetConsoleOutputCP(CP_UTF8);
        if (userInputPage != 0) SetConsoleCP(CP_UTF8);
    }
    ~Utf8Console() {
        restoreCodePages();
        SetConsoleCtrlHandler(onConsoleEnd, FALSE);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
};

class ConsolePlatform final : public program::Platform {
  public:
    program::EditorEnd runEditor(const cli::Options& options,
                                 program::HistoryKeeper& versions) override {
        try {
            // pc goes out of scope on return: the console is restored before anything more is said.
            windows::ConsolePc pc(options.sound);
            return program::editOn(pc, versions);
        } catch (const windows::NoConsole& error) {
            throw program::NoScreen(error.what());
        }
    }
};

}  // namespace

// wmain (-municode): the command line in UTF-16, whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
    const Utf8Console console;
    // The same bytes as the other builds write: lines end in LF alone, which
    // the console shows as line ends too.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Started from Explorer, the window closes with the program: what it
    // said stays until the user has read it.
    const bool ownWindow = windows::aloneOnConsole();
    windows::ConsoleText text;
    std::vector<std::string> arguments = windows::programArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ConsolePlatform platform;
    const int status = program::runProgram(argc, pointers.data(), platform);
    text.finish();
    if (ownWindow && text.printed()) windows::waitBeforeClosing();
    return status;
}
