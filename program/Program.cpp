#include "program/Program.h"

#include <cstdio>
#include <exception>

#include "Version.h"
#include "app/PilotRecord.h"
#include "charset/Codeset.h"
#include "cli/Directory.h"
#include "cli/Failure.h"
#include "cli/FailureCause.h"
#include "cli/HistoryCommand.h"
#include "cli/ImportCommand.h"
#include "cli/ListCommand.h"
#include "cli/PilotFile.h"
#include "cli/StandardStreams.h"

namespace program {

using cli::Failure;
using cli::Mode;
using cli::Options;
using cli::pilotCount;
using cli::standardError;
using cli::standardOutput;

namespace {

// After everything else: the history never stops the program, but says once when it failed.
void sayIfNoVersionKept(const HistoryKeeper& versions) {
    if (const std::string line = versions.failureLine(); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

// A listing's end: what is left of it written out, or a Failure where it could not be.
void flushStandardOutput() {
    standardOutput().flush();
    if (!standardOutput()) throw Failure("cannot write to standard output");
}

// A file shorter than the eight records is opened as the game's own would
// be; the player is told, as it may be no hall of fame at all.
void sayIfShort(const EditorEnd& end, const std::string& shown, bool utf8) {
    constexpr long long fullSize = app::PilotRecord::filePosition(pilotCount + 1) - 1;
    if (end.sizeWhenOpened < 0 || end.sizeWhenOpened >= fullSize) return;
    const std::string pilots = std::string("pilots 1") + (utf8 ? "\u2013" : "-") +
                               std::to_string(pilotCount) + " from offset " +
                               std::to_string(app::PilotRecord::filePosition(1) - 1);
    const std::string full =
        "a full hall of fame is " + std::to_string(fullSize) + " (" + pilots + ")";
    if (end.size == end.sizeWhenOpened)
        std::fprintf(stderr, "hofedit: %s is %lld bytes; %s; what is missing reads as zeros\n",
                     shown.c_str(), end.sizeWhenOpened, full.c_str());
    else
        std::fprintf(stderr,
                     "hofedit: %s was %lld bytes (%lld now, after the saves); %s; what was "
                     "missing read as zeros\n",
                     shown.c_str(), end.sizeWhenOpened, end.size, full.c_str());
}

// One line a pilot that F1 wrote; none where nothing was saved.
void saySaved(const EditorEnd& end, const std::string& codeset) {
    for (const SavedPilot& pilot : end.saved) {
        const std::string name =
            pilot.name.empty() ? "" : " (" + charset::encodeText(pilot.name, codeset) + ")";
        std::fprintf(stderr, "hofedit: saved pilot %d%s at %s\n", pilot.number, name.c_str(),
                     pilot.time.c_str());
    }
}

// The screen that showed the report is gone: it is said once more, with
// its cause where that is known, and what to do about it.
void sayReport(const EditorEnd& end, const std::string& shown) {
    if (end.reportLine.empty()) return;
    const std::string cause =
        end.failure ? cli::causeAndRemedy(*end.failure, "'" + shown + "'") : "";
    if (!end.reportOnScreen && cause.empty()) return;  // the report went where it was sent
    std::fprintf(stderr, "hofedit: %s%s\n", end.reportLine.c_str(),
                 cause.empty() ? "" : (": " + cause).c_str());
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
    const std::string codeset = charset::localeCodeset();
    const std::string shown = cli::shownPath(options.directory, end.hallOfFamePath);
    if (end.signal != 0) {
        saySaved(end, codeset);
        sayIfNoVersionKept(versions);
        platform.endBySignal(end.signal);
        return 128 + end.signal;
    }
    // The screen that showed the box is gone; say it once more.
    if (end.hallOfFameMissing)
        std::fprintf(stderr, "hofedit: no HALLFAME in %s\n", cli::currentDirectory().c_str());
    sayIfShort(end, shown, charset::isUtf8(codeset));
    saySaved(end, codeset);
    sayReport(end, shown);
    sayIfNoVersionKept(versions);
    return 0;
}

}  // namespace

int runProgram(int argc, char** argv, Platform& platform) {
    Options options;
    try {
        options = cli::parseOptions(argc, argv);
    } catch (const cli::UsageError& error) {
        std::fprintf(stderr, "hofedit: %s\nTry 'hofedit --help' for more information.\n",
                     error.what());
        return 2;
    }
    switch (options.mode) {
        case Mode::help:
            std::fputs(cli::helpText(), stdout);
            return 0;
        case Mode::version:
            std::printf("hofedit %s\n", HOFEDIT_VERSION);
            return 0;
        default:
            break;
    }
    HistoryKeeper versions;
    try {
        std::string document;
        if (options.mode == Mode::import) document = cli::readDocument(options.importFile);
        options.directory = cli::directoryNamedBy(options.directory);
        if (!options.directory.empty()) cli::enterDirectory(options.directory);
        switch (options.mode) {
            case Mode::list:
                cli::listPilots(options.directory, options.json, standardOutput());
                flushStandardOutput();
                return 0;
            case Mode::import:
                platform.runImport([&] {
                    cli::importPilots(document, cli::documentName(options.importFile),
                                      options.directory, standardError(), versions);
                });
                sayIfNoVersionKept(versions);
                return 0;
            case Mode::history:
                cli::showHistory(options.directory, standardOutput());
                flushStandardOutput();
                return 0;
            case Mode::restore:
                // Its history's temporaries go too, should a signal end it.
                platform.runImport([&] {
                    cli::restoreVersion(options.restoreVersion, options.directory,
                                        standardOutput());
                });
                return 0;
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

}  // namespace program
