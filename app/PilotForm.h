#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/PilotRecord.h"

namespace app {

// The thirteen texts of the pilot on screen, in field order. Texts are CP437
// byte strings; each keeps the length it was built with.
struct PilotForm {
    static constexpr int fieldCount = 13;
    // A set of fields, bit n - 1 for field n.
    static constexpr uint16_t allFields = (1u << fieldCount) - 1;
    // The texts of a fixed width: the name as long as the record holds it,
    // the two scores as wide as their largest values.
    static constexpr std::size_t nameWidth = PilotRecord::nameLength;
    static constexpr std::size_t totalScoreWidth = 10;
    static constexpr std::size_t bestMissionWidth = 5;

    std::string nameText;
    std::string rankText;
    std::string retiredText;
    std::string deadText;
    std::string airmansMedalText;
    std::string flyingCrossText;
    std::string silverStarText;
    std::string airForceCrossText;
    std::string medalOfHonorText;
    std::string difficultyText;
    std::string theaterText;
    std::string totalScoreText;
    std::string bestMissionText;

    // Field 1-13 in the order above.
    std::string& text(int field);
    const std::string& text(int field) const;
};

using FormText = std::string PilotForm::*;

// The texts in field order: field n is formFields[n - 1].
inline constexpr std::array<FormText, PilotForm::fieldCount> formFields{
    &PilotForm::nameText,        &PilotForm::rankText,          &PilotForm::retiredText,
    &PilotForm::deadText,        &PilotForm::airmansMedalText,  &PilotForm::flyingCrossText,
    &PilotForm::silverStarText,  &PilotForm::airForceCrossText, &PilotForm::medalOfHonorText,
    &PilotForm::difficultyText,  &PilotForm::theaterText,       &PilotForm::totalScoreText,
    &PilotForm::bestMissionText,
};

// The field number (1-13) of a text.
constexpr int fieldNumber(FormText text) {
    for (std::size_t i = 0; i < formFields.size(); ++i) {
        if (formFields[i] == text) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The texts a record shows as.
PilotForm formFromRecord(const PilotRecord& record);
// The same into a form that has them already, its texts' room reused; only
// the texts of `fields` are set, the others left as they are.
void setFormFromRecord(PilotForm& form, const PilotRecord& record,
                       uint16_t fields = PilotForm::allFields);
// The fields whose texts may differ between two records: a field read from
// the same bytes has the same text.
uint16_t fieldsThatMayDiffer(const PilotRecord& one, const PilotRecord& other);
// The record the thirteen texts stand for. A text that does not convert ends
// the program (failure::FatalError).
PilotRecord recordFromForm(const PilotForm& form);

}  // namespace app
