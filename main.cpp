// hofedit: wires the terminal PC to the editor and handles the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "Version.h"
#include "app/HallOfFameEditor.h"
#include "terminal/Signals.h"
#include "terminal/TerminalPc.h"

namespace {

constexpr const char* usage = "usage: hofedit [--help] [--version]\n";

void printHelp() {
    std::fputs(usage, stdout);
    std::fputs(
        "\n"
        "Edits HALLFAME, the hall-of-fame file of Skyreachvanguard, in the current\n"
        "directory. At start the file is copied to HALLFAME.BAK; F1 in the edit form\n"
        "writes the pilot on screen back into its record.\n"
        "\n"
        "Browse:  Space next pilot   E edit   Esc leave\n"
        "Edit:    F1 save   Esc drop changes   Up/Down previous/next field\n"
        "Field:   Ins insert/overwrite   Del Backspace   Home End   Left Right\n"
        "         Ctrl-Left/Ctrl-Right word   Ctrl-End clear to end of field\n"
        "\n"
        "Needs a terminal of at least 80 x 25 with a UTF-8 locale.\n"
        "  -h, --help     show this help and exit\n"
        "  -V, --version  show the version and exit\n",
        stdout);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printHelp();
            return 0;
        }
        if (argument == "--version" || argument == "-V") {
            std::printf("hofedit %s\n", HOFEDIT_VERSION);
            return 0;
        }
        if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "hofedit: unknown option '%s'\n%s", argument.c_str(), usage);
        } else {
            std::fprintf(stderr,
                         "hofedit: unexpected argument '%s' (it works on HALLFAME in the current "
                         "directory)\n%s",
                         argument.c_str(), usage);
        }
        return 2;
    }

    std::string reportLine;
    bool reportOnScreen = false;
    int signal = 0;
    try {
        auto pc = terminal::TerminalPc::openControllingTerminal();
        try {
            app::HallOfFameEditor editor(*pc);
            editor.run();
            reportLine = editor.reportLine();
            reportOnScreen = pc->standardOutputIsConsole();
        } catch (const terminal::TerminationRequested& termination) {
            signal = termination.signal;
        }
        // pc goes out of scope here: the terminal is restored before anything more is said.
    } catch (const terminal::NoTerminal& error) {
        std::fprintf(stderr, "%s\n", error.what());  // the message names the program
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hofedit: internal error: %s\n", error.what());
        return 1;
    }
    if (signal != 0) terminal::raiseWithDefaultAction(signal);
    // The alternate screen that showed the report is gone; say it once more.
    if (!reportLine.empty() && reportOnScreen) std::fprintf(stderr, "%s\n", reportLine.c_str());
    return 0;
}
