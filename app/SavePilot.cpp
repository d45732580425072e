#include "app/SavePilot.h"

#include <algorithm>
#include <string>

#include "app/ByteConversions.h"
#include "app/TextValue.h"

namespace app {

namespace {
uint8_t byteOf(const std::string& text) {
    return NumberToByte(static_cast<float>(textValue(text)));
}

// Each flag text is one character; an empty one would count as 0.
char flagOf(const std::string& text) {
    return text.empty() ? '0' : text[0];
}
}  // namespace

PilotRecord recordFromForm(const PilotForm& form) {
    PilotRecord record;

    // Stored as it stands, the code 0 that ends the name included.
    record.name.fill(' ');
    const std::size_t nameLength = std::min(form.nameText.size(), record.name.size());
    std::copy_n(form.nameText.begin(), nameLength, record.name.begin());

    record.rank = byteOf(form.rankText);
    // The leading space makes bit 7 always 0.
    const std::string bits{' ',
                           flagOf(form.retiredText),
                           flagOf(form.deadText),
                           flagOf(form.medalOfHonorText),
                           flagOf(form.airForceCrossText),
                           flagOf(form.silverStarText),
                           flagOf(form.flyingCrossText),
                           flagOf(form.airmansMedalText)};
    record.statusMedals = BitsToByte(bits);
    record.difficulty = byteOf(form.difficultyText);
    record.theater = byteOf(form.theaterText);
    record.totalScore = RoundToLong(textValue(form.totalScoreText));
    record.bestMission = RoundToInteger(textValue(form.bestMissionText));
    return record;
}

void SavePilot(EditorState& state) {
    // Built aside, so that a failing conversion leaves the record as it was.
    const PilotRecord record = recordFromForm(state.form);
    state.record = record;
    state.file.writeRecord(state.recordPosition, state.record);
}

}  // namespace app
