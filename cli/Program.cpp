/*
 * Carries out one run of the program, from the command line to the exit code. runProgram answers
 * help and version at once; for the other modes it enters the directory, if one was given, and
 * hands over to the mode's command or to runEditor. The code is 0 on success, 1 on a failure, 2 on
 * a bad command line and 128 plus the number after a signal. One HistoryKeeper serves import and
 * editor, and its failure line leaves the exit code as it is.
 */
#include "cli/Program.h"

#include <cstdio>
#include <exception>

#include "Version.h"
#include "cli/Directory.h"
#include "cli/Failure.h"
#include "cli/ImportCommand.h"
#include "cli/ListCommand.h"
#include "cli/StandardStreams.h"

namespace cli {

namespace {

// After everything else: the history never stops the program, but says once when it failed.
void sayIfNoVersionKept(const HistoryKeeper& versions) {
    if (const std::string line = versions.failureLine(); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

// A listing's end: what is left of it written out, or a Failure where it could not be.
void flushStandardOutput() {
    // The bytes may still lie in stdout's own buffer, so a full disk can show only at this flush;
    // without the check a cut-off listing would exit with 0.
    standardOutput().flush();
    if (!standardOutput()) throw Failure("cannot write to standard output");
}

int runEditor(Platform& platform, const Options& options, HistoryKeeper& versions) {
    EditorEnd end;
    try {
        end = platform.runEditor(options, versions);
    } catch (const NoScreen& error) {
        std::fprintf(stderr, "%s\n", error.what());  // the message begins "hofedit: "
        return 1;
    }
    if (!end.notice.empty()) std::fprintf(stderr, "%s\n", end.notice.c_str());
    if (end.signal != 0) {
        // Said first, since endBySignal may not come back; where it does, the code follows the
        // shell's custom, 130 for signal 2.
        sayIfNoVersionKept(versions);
        platform.endBySignal(end.signal);
        return 128 + end.signal;
    }
    // The screen that showed the box or the report is gone; say it once more.
    if (end.hallOfFameMissing)
        std::fprintf(stderr, "hofedit: no HALLFAME in %s\n", currentDirectory().c_str());
    if (!end.reportLine.empty() && end.reportOnScreen)
        std::fprintf(stderr, "hofedit: %s\n", end.reportLine.c_str());
    sayIfNoVersionKept(versions);
    return 0;
}

}  // namespace

int runProgram(int argc, char** argv, Platform& platform) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "hofedit: %s\nTry 'hofedit --help' for more information.\n",
                     error.what());
        return 2;
    }
    switch (options.mode) {
        case Mode::help:
            std::fputs(helpText(), stdout);
            return 0;
        case Mode::version:
            std::printf("hofedit %s\n", HOFEDIT_VERSION);
            return 0;
        default:
            break;
    }
    // Made outside the try block so that the Failure handler can still ask it for its line.
    HistoryKeeper versions;
    try {
        std::string document;
        // Read before the directory is entered: a relative --import path counts from where the
        // program was started.
        if (options.mode == Mode::import) document = readDocument(options.importFile);
        if (!options.directory.empty()) enterDirectory(options.directory);
        switch (options.mode) {
            case Mode::list:
                listPilots(options.directory, options.json, standardOutput());
                flushStandardOutput();
                return 0;
            case Mode::import:
                platform.runImport([&] {
                    importPilots(document, documentName(options.importFile), options.directory,
                                 standardError(), versions);
                });
                sayIfNoVersionKept(versions);
                return 0;
            case Mode::history:
                showHistory(options.directory, standardOutput());
                flushStandardOutput();
                return 0;
            case Mode::restore:
                restoreVersion(options.restoreVersion, options.directory, standardOutput());
                return 0;
            // Only edit arrives here, as help and version have returned above.
            default:
                return runEditor(platform, options, versions);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "hofedit: %s\n", failure.what());
        sayIfNoVersionKept(versions);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hofedit: internal error: %s\n", error.what());
        return 1;
    }
}

}  // namespace cli
