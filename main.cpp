// hofedit: reads the command line, then runs the editor on the terminal PC
// or one of the scripting commands.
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
#include "posix/PendingTemporary.h"
#include "terminal/Signals.h"
#include "terminal/TerminalPc.h"

namespace {

terminal::SoundChoice terminalSound(cli::Sound sound) {
    switch (sound) {
        case cli::Sound::speaker:
            return terminal::SoundChoice::speaker;
        case cli::Sound::bell:
            return terminal::SoundChoice::bell;
        case cli::Sound::off:
            return terminal::SoundChoice::off;
        case cli::Sound::automatic:
            break;
    }
    return terminal::SoundChoice::automatic;
}

terminal::ColourChoice terminalColours(cli::Colours colours) {
    switch (colours) {
        case cli::Colours::pc:
            return terminal::ColourChoice::pc;
        case cli::Colours::terminal:
            return terminal::ColourChoice::terminal;
        case cli::Colours::automatic:
            break;
    }
    return terminal::ColourChoice::automatic;
}

// After everything else: the history never stops the program, but says once when it failed.
void sayIfNoVersionKept(const cli::HistoryKeeper& versions) {
    if (const std::string line = versions.failureLine(); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

int runEditor(terminal::SoundChoice sound, terminal::ColourChoice colours,
              cli::HistoryKeeper& versions) {
    std::string reportLine;
    std::string terminalNotice;
    bool reportOnScreen = false;
    bool hallOfFameMissing = false;
    int signal = 0;
    try {
        auto pc = terminal::TerminalPc::openControllingTerminal(sound, colours);
        terminalNotice = pc->fallbackNotice();
        try {
            app::HallOfFameEditor editor(*pc, dos::FileCalls::system(), versions);
            editor.run();
            reportLine = editor.reportLine();
            reportOnScreen = pc->standardOutputIsConsole();
            hallOfFameMissing = editor.hallOfFameMissing();
        } catch (const terminal::TerminationRequested& termination) {
            signal = termination.signal;
        }
        // pc goes out of scope here: the terminal is restored before anything more is said.
    } catch (const terminal::NoTerminal& error) {
        std::fprintf(stderr, "%s\n", error.what());  // the message begins "hofedit: "
        return 1;
    }
    if (!terminalNotice.empty()) std::fprintf(stderr, "%s\n", terminalNotice.c_str());
    if (signal != 0) {
        sayIfNoVersionKept(versions);
        terminal::raiseWithDefaultAction(signal);
    }
    // The alternate screen that showed the box or the report is gone; say it once more.
    if (hallOfFameMissing)
        std::fprintf(stderr, "hofedit: no HALLFAME in %s\n", cli::currentDirectory().c_str());
    if (!reportLine.empty() && reportOnScreen)
        std::fprintf(stderr, "hofedit: %s\n", reportLine.c_str());
    sayIfNoVersionKept(versions);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    terminal::ignoreFileSizeLimitSignal();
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
            case cli::Mode::import: {
                // Ended by a signal during the backup, the import leaves no copy behind.
                const posix::TemporaryRemovedOnSignal removedOnSignal;
                cli::importPilots(document, cli::documentName(options.importFile),
                                  options.directory, std::cerr, versions);
                sayIfNoVersionKept(versions);
                return 0;
            }
            case cli::Mode::history:
                cli::showHistory(options.directory, std::cout);
                std::cout.flush();
                if (!std::cout) throw cli::Failure("cannot write to standard output");
                return 0;
            case cli::Mode::restore:
                cli::restoreVersion(options.restoreVersion, options.directory, std::cout);
                return 0;
            default:
                return runEditor(terminalSound(options.sound), terminalColours(options.colours),
                                 versions);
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
