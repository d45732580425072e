/*
 * Keeps one entry for each pilot saved, with the number, the name and the local time of the latest
 * save, in the order of the first saves.
 */
#include "cli/SavedPilots.h"

#include <algorithm>
#include <ctime>

#include "cli/PilotValues.h"

namespace cli {

void SavedPilots::saved(int pilotNumber, const app::PilotRecord& record) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The C runtime's is thread-safe there.
    if (const std::tm* converted = std::localtime(&now)) local = *converted;
#else
    localtime_r(&now, &local);
#endif
    // "09:05" takes six bytes with its terminator; where strftime gives nothing, the time is left
    // empty.
    char time[8];
    if (std::strftime(time, sizeof time, "%H:%M", &local) == 0) time[0] = '\0';
    SavedPilot pilot{pilotNumber, valuesOf(pilotNumber, record).name, time};
    const auto same = std::find_if(saved_.begin(), saved_.end(), [&](const SavedPilot& earlier) {
        return earlier.number == pilotNumber;
    });
    if (same == saved_.end())
        saved_.push_back(std::move(pilot));
    else
        *same = std::move(pilot);
}

}  // namespace cli
