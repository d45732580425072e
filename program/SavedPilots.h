#pragma once
#include <vector>

#include "app/SaveLog.h"
#include "program/Program.h"

namespace program {

// Notes each pilot F1 writes in a list of its own, with its name and the
// time of day: one entry a pilot, updated by each later save of it.
class SavedPilots final : public app::SaveLog {
  public:
    explicit SavedPilots(std::vector<SavedPilot>& saved) : saved_(saved) {}
    void saved(int pilotNumber, const app::PilotRecord& record) override;

  private:
    std::vector<SavedPilot>& saved_;
};

}  // namespace program
