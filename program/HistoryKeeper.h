#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/VersionKeeper.h"
#include "history/GameHistory.h"

namespace program {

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

}  // namespace program
