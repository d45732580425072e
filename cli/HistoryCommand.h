#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "app/VersionKeeper.h"
#include "history/GameHistory.h"

namespace cli {

// Keeps the versions of the current directory's HALLFAME in its history. A
// version that cannot be kept never stops anything: the first reason is
// remembered for one line after the run.
class HistoryKeeper : public app::VersionKeeper {
  public:
    void keep(const std::string& hallOfFamePath,
              std::optional<dos::FileIdentity> expected) override;
    std::function<void()> keepLater(const std::string& hallOfFamePath,
                                    std::optional<dos::FileIdentity> expected) override;
    void writesBegin() override;
    void writesEnded() override;
    // "hofedit: no version ... was kept ...: reason", or empty.
    std::string failureLine() const;

  private:
    std::optional<history::GameHistory> history_;  // of the current directory, from the first keep
    std::string failure_;
    std::optional<uint64_t> lastKept_;  // the digest of the contents kept last
};

// --history: the versions kept of HALLFAME in the current directory (named in
// messages with directory), newest first, each with its time and the pilots
// in which it differs from the file now. Throws Failure.
void showHistory(const std::string& directory, std::ostream& out);

// --restore: puts version number (1 the newest) back into HALLFAME, after
// keeping what the file holds now as a version; written in place through the
// one descriptor the file was checked on (or made anew, should it have gone),
// so that its owner, group and mode stay. Refuses, changing nothing, a version
// that does not exist, a file that is not a regular file (a link included),
// and a history that cannot keep the contents now. Throws Failure.
void restoreVersion(int number, const std::string& directory, std::ostream& out);

}  // namespace cli
