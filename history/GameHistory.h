#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/Folder.h"
#include "history/VersionStore.h"

namespace history {

// Where the program keeps its state: $XDG_STATE_HOME when that is an
// absolute path, else ~/.local/state. Throws Unavailable when neither is known.
std::string stateHome();
// Where the history folders lie, in the platform's words, as --help names it.
const char* historyHomeForHelp();

// The history folder's name for a game directory (an absolute path): the
// path without its first slash, each further slash a dash, and the few
// bytes that would make names clash or trouble a listing written %XX. A very
// long path keeps its start and ends in a digest of the whole.
std::string folderNameFor(const std::string& directory);

// The versions of the HALLFAME of one game directory, in
// <state home>/hofedit/history/<folder name>/.
class GameHistory {
  public:
    explicit GameHistory(std::string directory) : directory_(std::move(directory)) {}

    // The history folder as messages name it. Throws Unavailable.
    std::string folderPath() const;
    // Keeps the contents of the file at path as a version, taken now.
    // Throws Unavailable.
    void keepFile(const std::string& path);
    void keep(const std::string& contents);
    // Newest first; none when nothing was kept yet. Throws Unavailable.
    std::vector<Version> versions();
    std::optional<std::string> contentsOf(const Version& version);

    // A run of writes that must be whole began, after the version of that
    // digest was kept; forgotten once they ended. What is noted and not
    // forgotten tells of a run killed part way. Throws Unavailable.
    struct UnfinishedWrites {
        int64_t microseconds = 0;
        uint64_t digest = 0;
    };
    void noteUnfinishedWrites(uint64_t digestBefore);
    void forgetUnfinishedWrites();
    std::optional<UnfinishedWrites> unfinishedWrites();

  private:
    Folder* folder(bool create);

    std::string directory_;
    std::unique_ptr<Folder> folder_;
};

}  // namespace history
