#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/PilotForm.h"
#include "app/PilotRecord.h"

namespace cli {

// The thirteen values of a pilot as --list shows them and --import takes
// them, in the edit form's field order: field i + 1 of the form is entry i.
struct PilotField {
    std::string_view key;     // in JSON
    std::string_view header;  // over the table's column
};
inline constexpr std::array<PilotField, app::PilotForm::fieldCount> pilotFields{{
    {"name", "Name"},
    {"rank", "Rank"},
    {"retired", "Retired"},
    {"dead", "Dead"},
    {"airmans_medal", "AM"},
    {"flying_cross", "FC"},
    {"silver_star", "SS"},
    {"air_force_cross", "AFC"},
    {"medal_of_honor", "MoH"},
    {"difficulty", "Difficulty"},
    {"theater", "Theater"},
    {"total_score", "Total score"},
    {"best_mission", "Best mission"},
}};
inline constexpr int pilotCount = app::PilotRecord::pilotCount;

struct PilotValues {
    int number = 0;    // 1-8
    std::string name;  // UTF-8, without the blanks after it
    // Rank to best mission: entry i belongs to pilotFields[i + 1].
    std::array<int64_t, app::PilotForm::fieldCount - 1> numbers{};
    friend bool operator==(const PilotValues&, const PilotValues&) = default;
};

// The values the browse screen shows for a record.
PilotValues valuesOf(int number, const app::PilotRecord& record);

}  // namespace cli
