/*
 * Converts between a stored pilot record and the thirteen texts a form edits. setFormFromRecord
 * spells numbers, flags and scores out as text; recordFromForm parses them again through textValue
 * and the byte conversions into a fresh record, leaving the form untouched. The two directions
 * must agree on which text holds which status bit.
 */
#include "app/PilotForm.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "app/ByteConversions.h"
#include "app/TextValue.h"

namespace app {

namespace {

// Blanks are skipped and a text without digits reads as 0, so an empty rank becomes 0; a float
// holds every byte value exactly.
uint8_t byteOf(const std::string& text) {
    return NumberToByte(static_cast<float>(textValue(text)));
}

// Each flag text is one character; an empty one would count as 0.
char flagOf(const std::string& text) {
    return text.empty() ? '0' : text[0];
}

// Decimal with "-" when negative, padded with spaces or cut to width.
void setFixedWidth(std::string& text, long long value, std::size_t width) {
    // Spaces after the digits, up to any width a score takes.
    char digits[32] = "                               ";
    // to_chars adds no terminator, so the spaces already behind the digits become the padding:
    // 1234 at width 5 gives "1234 ". Twenty characters hold the longest long long, sign included.
    std::to_chars(digits, digits + 20, value);
    text.assign(digits, std::min(width, sizeof digits - 1));
}

void setNumber(std::string& text, int value) {
    char digits[12];
    text.assign(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

std::string& PilotForm::text(int field) {
    // The const may be cast away because this overload runs on a non-const form.
    return const_cast<std::string&>(static_cast<const PilotForm&>(*this).text(field));
}

const std::string& PilotForm::text(int field) const {
    if (field < 1 || field > fieldCount) throw std::out_of_range("no such field");
    return this->*formFields[static_cast<std::size_t>(field - 1)];
}

PilotForm formFromRecord(const PilotRecord& record) {
    PilotForm form;
    setFormFromRecord(form, record);
    return form;
}

void setFormFromRecord(PilotForm& form, const PilotRecord& record) {
    // The name ends at its first 0 byte, or fills all 22 when there is none; whatever follows that
    // 0 shows as spaces.
    std::size_t nameLength = 0;
    while (nameLength < record.name.size() && record.name[nameLength] != 0) ++nameLength;
    form.nameText.assign(reinterpret_cast<const char*>(record.name.data()), nameLength);
    form.nameText.resize(PilotForm::nameWidth, ' ');
    setNumber(form.rankText, ByteToNumber(record.rank));
    // Bits 6 and 5 are retired and dead; 4 down to 0 the medals, highest first.
    const uint8_t bits = record.statusMedals;
    const auto setFlag = [bits](std::string& text, int bit) {
        text.assign(1, (bits >> bit) & 1 ? '1' : '0');
    };
    setFlag(form.retiredText, 6);
    setFlag(form.deadText, 5);
    setFlag(form.airmansMedalText, 0);
    setFlag(form.flyingCrossText, 1);
    setFlag(form.silverStarText, 2);
    setFlag(form.airForceCrossText, 3);
    setFlag(form.medalOfHonorText, 4);
    setNumber(form.difficultyText, ByteToNumber(record.difficulty));
    setNumber(form.theaterText, ByteToNumber(record.theater));
    setFixedWidth(form.totalScoreText, record.totalScore, PilotForm::totalScoreWidth);
    setFixedWidth(form.bestMissionText, record.bestMission, PilotForm::bestMissionWidth);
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
    // Highest bit first, so the order must mirror the bit numbers given to setFlag: retired and
    // the airman's medal alone make " 1000001", which is 65.
    record.statusMedals = BitsToByte(bits);
    record.difficulty = byteOf(form.difficultyText);
    record.theater = byteOf(form.theaterText);
    // Not narrowed to float as the bytes are: that would round scores above 16777216, while a
    // double holds every 32-bit value exactly.
    record.totalScore = RoundToLong(textValue(form.totalScoreText));
    record.bestMission = RoundToInteger(textValue(form.bestMissionText));
    return record;
}

}  // namespace app
