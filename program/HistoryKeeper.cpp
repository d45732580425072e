/*
 * Reads a hall of fame file and stores its contents as a version in two steps: keepLater reads at
 * once and returns a function that does the storing. The first keepLater opens the history, and
 * until then writesBegin and writesEnded do nothing. Only history::Unavailable is held back, its
 * first message kept for failureLine; anything else thrown goes on to the caller.
 */
#include "program/HistoryKeeper.h"

#include <memory>

#include "cli/CheckedRead.h"
#include "cli/Directory.h"
#include "history/Folder.h"

namespace program {

void HistoryKeeper::keep(const std::string& hallOfFamePath,
                         std::optional<dos::FileIdentity> expected) {
    keepLater(hallOfFamePath, expected)();
}

std::function<void()> HistoryKeeper::keepLater(const std::string& hallOfFamePath,
                                               std::optional<dos::FileIdentity> expected) {
    const auto note = [this](const history::Unavailable& error) {
        if (failure_.empty()) failure_ = error.what();
    };
    try {
        if (!history_) history_.emplace(cli::currentDirectory());
        // Shared, as a std::function is copied.
        auto contents = std::make_shared<const std::string>(
            cli::readCheckedFile(hallOfFamePath, history::VersionStore::largestContents, expected));
        // Holds the contents as read now, whatever becomes of the file before the call. It also
        // holds this, so the keeper must outlive it.
        return [this, note, contents] {
            try {
                history_->keep(*contents);
                // Reached only if keep did not throw, so writesBegin never passes on the digest of
                // contents that failed to be kept.
                lastKept_ = history::digestOf(*contents);
            } catch (const history::Unavailable& error) {
                note(error);
            }
        };
    } catch (const history::Unavailable& error) {
        note(error);
        return [] {};
    }
}

void HistoryKeeper::writesBegin() {
    try {
        if (history_ && lastKept_) history_->noteUnfinishedWrites(*lastKept_);
    } catch (const history::Unavailable& error) {
        if (failure_.empty()) failure_ = error.what();
    }
}

void HistoryKeeper::writesEnded() {
    if (history_) history_->forgetUnfinishedWrites();
}

std::string HistoryKeeper::failureLine() const {
    if (failure_.empty()) return {};
    return "hofedit: no version of HALLFAME was kept in its history: " + failure_;
}

}  // namespace program
