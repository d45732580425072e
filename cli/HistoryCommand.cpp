/*
 * Lists the kept versions of the hall of fame and puts a chosen one back. Both commands work in
 * the current directory, which must be entered beforehand; the directory they are given serves
 * only to word messages. Listing reads the file once and compares each version with those
 * contents. Restoring opens the file, picks and loads the version, keeps the present contents and
 * only then overwrites them. Trouble reported by the history reaches the caller as a Failure.
 */
#include "cli/HistoryCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "app/PilotRecord.h"
#include "app/StartUpFiles.h"
#include "charset/Codeset.h"
#include "cli/CheckedRead.h"
#include "cli/Directory.h"
#include "cli/Failure.h"
#include "cli/PilotFile.h"
#include "cli/PilotValues.h"
#include "cli/RestoredFile.h"
#include "history/Folder.h"
#include "history/GameHistory.h"

namespace cli {

namespace {

// "pilot 3 Ines Marlowe, pilot 5 Olu B.": the version's pilots unlike the file's.
std::string differences(const std::string& version, const std::string& now) {
    // Whole contents are compared first, so that when no record differs further down, the
    // difference must lie in bytes outside the pilots.
    if (version == now) return "the same as the file now";
    const auto then = recordsOf(version), current = recordsOf(now);
    const std::string codeset = charset::localeCodeset();
    std::string pilots;
    for (int i = 0; i < pilotCount; ++i) {
        if (then[i] == current[i]) continue;
        if (!pilots.empty()) pilots += ", ";
        pilots += "pilot " + std::to_string(i + 1);
        // The name comes from the version, not from the file now, so a renamed pilot is listed
        // under the name that restoring would bring back. A nameless pilot gets the number alone.
        if (const std::string name = valuesOf(i + 1, then[i]).name; !name.empty())
            pilots.append(" ").append(charset::encodeText(name, codeset));
    }
    return pilots.empty() ? "other bytes than the pilots differ" : "differs in " + pilots;
}

std::string localTime(int64_t microseconds) {
    // Rounds down for times before 1970 as well: -1 microsecond gives -1'000'000 / 1'000'000 = -1
    // second, where plain division would give 0.
    const std::time_t seconds = static_cast<std::time_t>(
        microseconds >= 0 ? microseconds / 1'000'000 : (microseconds - 999'999) / 1'000'000);
    std::tm parts{};
    // The "?" stays when the time cannot be converted.
    char text[32] = "?";
    if (localtime_r(&seconds, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

history::GameHistory currentHistory() {
    return history::GameHistory(currentDirectory());
}

}  // namespace

void showHistory(const std::string& directory, std::ostream& out) {
    history::GameHistory history = currentHistory();
    const auto found = app::findHallOfFame();
    const std::string shown = shownPath(directory, found.value_or("HALLFAME"));
    // The versions are worth seeing even when the file cannot be read: each is
    // then compared with an empty one.
    std::string now, unreadable = found ? "" : "there is no HALLFAME there now";
    // A failed read leaves now empty and keeps the reason for a line under the heading, instead of
    // ending the command.
    if (found) {
        try {
            // The limit is the largest contents the version store takes, and no particular file is
            // expected, since nothing was opened earlier.
            now = readCheckedFile(*found, history::VersionStore::largestContents, std::nullopt);
        } catch (const history::Unavailable& error) {
            unreadable = error.what();
        }
    }
    try {
        const auto versions = history.versions();
        if (versions.empty()) {
            out << "No versions of " << shown << " are kept yet (in " << history.folderPath()
                << ").\n";
            return;
        }
        out << "Versions of " << shown << " kept in " << history.folderPath()
            << ", newest first:\n";
        if (!unreadable.empty()) out << "(" << unreadable << ")\n";
        if (const auto unfinished = history.unfinishedWrites()) {
            // The unfinished import recorded the digest of a file state; the version with the same
            // digest holds that state. A match at index 2 is announced as version 3, the number
            // --restore takes. Without a match the notice simply omits it.
            const auto before = std::find_if(versions.begin(), versions.end(), [&](const auto& v) {
                return v.digest == unfinished->digest;
            });
            out << "(An import begun " << localTime(unfinished->microseconds)
                << " did not finish: the file may hold some of its pilots and not the others";
            if (before != versions.end())
                out << "; version " << before - versions.begin() + 1 << " is the file before it";
            out << ".)\n";
        }
        for (std::size_t i = 0; i < versions.size(); ++i) {
            // One version that cannot be loaded gets a line saying so, and keeps its number, so
            // the numbers after it still agree with --restore.
            const auto contents = history.contentsOf(versions[i]);
            std::string number = std::to_string(i + 1);
            // Pads the number to four places, so 7 becomes "   7"; a number of four digits or more
            // is left alone, which also keeps the subtraction from wrapping.
            number.insert(0, number.size() < 4 ? 4 - number.size() : 0, ' ');
            out << number << "  " << localTime(versions[i].microseconds) << "  "
                << (contents ? differences(*contents, now) : "cannot be read") << '\n';
        }
    } catch (const history::Unavailable& error) {
        throw Failure(std::string("cannot show the history: ") + error.what());
    }
}

void restoreVersion(int number, const std::string& directory, std::ostream& out) {
    history::GameHistory history = currentHistory();
    const auto found = app::findHallOfFame();
    const std::string shown = shownPath(directory, found.value_or("HALLFAME"));
    // A file deleted by mistake is put back too, under the name the game looks for.
    const std::string target = found.value_or("HALLFAME");
    // Opened once: what is kept and what is written are the file checked, which keeps
    // its owner, group and mode, and no lock held on it is lost.
    RestoredFile file(target, shown, found.has_value());
    try {
        const auto versions = history.versions();
        // The test for less than 1 comes first, so the cast to an unsigned type sees only positive
        // numbers.
        if (number < 1 || static_cast<std::size_t>(number) > versions.size())
            throw Failure("there is no version " + std::to_string(number) + " of '" + shown +
                          "' (" + std::to_string(versions.size()) +
                          (versions.size() == 1 ? " is" : " are") +
                          " kept; --history lists them); nothing changed");
        const history::Version& version = versions[static_cast<std::size_t>(number) - 1];
        // Loaded in full before anything is kept or written, so a damaged version stops the
        // command with the file's contents untouched.
        const auto contents = history.contentsOf(version);
        if (!contents)
            throw Failure("version " + std::to_string(number) + " of '" + shown +
                          "' cannot be read or is damaged; nothing changed");
        // Must precede the overwrite: if the history cannot keep the present contents, its
        // exception leaves here before they are replaced. With no file found there is nothing to
        // keep.
        if (found) history.keep(file.contents());
        file.replaceContents(*contents);
        // Whatever an unfinished import left is replaced now.
        history.forgetUnfinishedWrites();
        out << "Version " << number << " of " << localTime(version.microseconds) << " is back in "
            << shown << (found ? "; what it held before is kept as version 1.\n" : ".\n");
    } catch (const history::Unavailable& error) {
        throw Failure("cannot restore '" + shown + "': " + error.what() + "; nothing changed");
    }
}

}  // namespace cli
