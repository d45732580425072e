#include "app/PilotForm.h"

#include <algorithm>
#include <stdexcept>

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

// Decimal with "-" when negative, padded with spaces or cut to width.
std::string fixedWidth(long long value, std::size_t width) {
    std::string text = std::to_string(value);
    text.resize(width, ' ');
    return text;
}

}  // namespace

std::string& PilotForm::text(int field) {
    return const_cast<std::string&>(static_cast<const PilotForm&>(*this).text(field));
}

const std::string& PilotForm::text(int field) const {
    if (field < 1 || field > fieldCount) throw std::out_of_range("no such field");
    return this->*formFields[static_cast<std::size_t>(field - 1)];
}

PilotForm formFromRecord(const PilotRecord& record) {
    PilotForm form;
    for (uint8_t ch : record.name) {
        if (ch == 0) break;
        form.nameText += static_cast<char>(ch);
    }
    form.nameText.resize(PilotForm::nameWidth, ' ');
    form.rankText = std::to_string(ByteToNumber(record.rank));
    const std::string bits = ByteToBits(record.statusMedals);
    form.retiredText = bits.substr(1, 1);
    form.deadText = bits.substr(2, 1);
    form.airmansMedalText = bits.substr(7, 1);
    form.flyingCrossText = bits.substr(6, 1);
    form.silverStarText = bits.substr(5, 1);
    form.airForceCrossText = bits.substr(4, 1);
    form.medalOfHonorText = bits.substr(3, 1);
    form.difficultyText = std::to_string(ByteToNumber(record.difficulty));
    form.theaterText = std::to_string(ByteToNumber(record.theater));
    form.totalScoreText = fixedWidth(record.totalScore, PilotForm::totalScoreWidth);
    form.bestMissionText = fixedWidth(record.bestMission, PilotForm::bestMissionWidth);
    return form;
}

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

}  // namespace app
