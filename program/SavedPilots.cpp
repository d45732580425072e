/*
 * Records each save in a list the caller owns, stamped with the local time to the minute.
 */
#include "program/SavedPilots.h"

#include <algorithm>
#include <ctime>

#include "cli/PilotValues.h"

namespace program {

void SavedPilots::saved(int pilotNumber, const app::PilotRecord& record) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[8];
    if (std::strftime(time, sizeof time, "%H:%M", &local) == 0) time[0] = '\0';
    SavedPilot pilot{pilotNumber, cli::valuesOf(pilotNumber, record).name, time};
    const auto same = std::find_if(saved_.begin(), saved_.end(), [&](const SavedPilot& earlier) {
        return earlier.number == pilotNumber;
    });
    // A later save overwrites the entry where it stands: saves of pilots 3, 1 and 3 leave 3, 1,
    // with the newer time on 3.
    if (same == saved_.end())
        saved_.push_back(std::move(pilot));
    else
        *same = std::move(pilot);
}

}  // namespace program
