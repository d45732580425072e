// hofedit.exe: reads the command line, then runs the editor on the Win32
// console or one of the scripting commands.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "Version.h"
#include "app/HallOfFameEditor.h"
#include "cli/Directory.h"
#include "cli/Failure.h"
#include "cli/HistoryCommand.h"
#include "cli/ImportCommand.h"
#include "cli/ListCommand.h"
#include "cli/Options.h"
#include "dos/FileCalls.h"
#include "windows/ConsolePc.h"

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

windows::SoundOutput consoleSound(cli::Sound sound) {
    switch (sound) {
        case cli::Sound::bell:
            return windows::SoundOutput::bell;
        case cli::Sound::off:
            return windows::SoundOutput::off;
        case cli::Sound::automatic:
        case cli::Sound::speaker:
            break;
    }
    return windows::SoundOutput::device;
}

// After everything else: the history never stops the program, but says once when it failed.
void sayIfNoVersionKept(const cli::HistoryKeeper& versions) {
    if (const std::string line = versions.failureLine(); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

int runEditor(windows::SoundOutput sound, cli::HistoryKeeper& versions) {
    std::string reportLine;
    bool reportOnScreen = false;
    bool hallOfFameMissing = false;
    try {
        windows::ConsolePc pc(sound);
        app::HallOfFameEditor editor(pc, dos::FileCalls::system(), versions);
        editor.run();
        reportLine = editor.reportLine();
        reportOnScreen = pc.standardOutputIsConsole();
        hallOfFameMissing = editor.hallOfFameMissing();
        // pc goes out of scope here: the console is restored before anything more is said.
    } catch (const windows::NoConsole& error) {
        std::fprintf(stderr, "%s\n", error.what());  // the message begins "hofedit: "
        return 1;
    }
    // The screen buffer that showed the box or the report is gone; say it once more.
    if (hallOfFameMissing)
        std::fprintf(stderr, "hofedit: no HALLFAME in %s\n", cli::currentDirectory().c_str());
    if (!reportLine.empty() && reportOnScreen)
        std::fprintf(stderr, "hofedit: %s\n", reportLine.c_str());
    sayIfNoVersionKept(versions);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Utf8Console console;
    // The same bytes as the other builds write: lines end in LF alone, which
    // the console shows as line ends too.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    cli::Options options;
    try {
        options = cli::parseOptions(argc, argv);
    } catch (const cli::UsageError& error) {
        std::fprintf(stderr, "hofedit: %s\nTry 'hofedit --help' for more information.\n",
                     error.what());
        return 2;
    }
    switch (options.mode) {
        case cli::Mode::help:
            std::fputs(cli::helpText(), stdout);
            return 0;
        case cli::Mode::version:
            std::printf("hofedit %s\n", HOFEDIT_VERSION);
            return 0;
        default:
            break;
    }
    cli::HistoryKeeper versions;
    try {
        std::string document;
        if (options.mode == cli::Mode::import) document = cli::readDocument(options.importFile);
        if (!options.directory.empty()) cli::enterDirectory(options.directory);
        switch (options.mode) {
            case cli::Mode::list:
                cli::listPilots(options.directory, options.json, std::cout);
                std::cout.flush();
                if (!std::cout) throw cli::Failure("cannot write to standard output");
                return 0;
            case cli::Mode::import:
                cli::importPilots(document, cli::documentName(options.importFile),
                                  options.directory, std::cerr, versions);
                sayIfNoVersionKept(versions);
                return 0;
            case cli::Mode::history:
                cli::showHistory(options.directory, std::cout);
                std::cout.flush();
                if (!std::cout) throw cli::Failure("cannot write to standard output");
                return 0;
            case cli::Mode::restore:
                cli::restoreVersion(options.restoreVersion, options.directory, std::cout);
                return 0;
            default:
                return runEditor(consoleSound(options.sound), versions);
        }
    } catch (const cli::Failure& failure) {
        std::fprintf(stderr, "hofedit: %s\n", failure.what());
        sayIfNoVersionKept(versions);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hofedit: internal error: %s\n", error.what());
        return 1;
    }
}
