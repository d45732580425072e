#include "app/PilotForm.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

// The text made exactly `width` bytes long, its room reused: a form set
// again holds texts of the same widths.
char* sizedTo(std::string& text, std::size_t width) {
    if (text.size() != width) text.resize(width);
    return text.data();
}

// Decimal with "-" when negative, padded with spaces or cut to width.
// Of a fixed width, so that the copies are a few stores.
template <std::size_t width>
void setFixedWidth(std::string& text, int32_t value) {
    char digits[16];
    std::memset(digits, ' ', sizeof digits);
    std::to_chars(digits, digits + sizeof digits, value);
    static_assert(width <= sizeof digits);
    std::memcpy(sizedTo(text, width), digits, width);
}

// A byte's value in decimal, as to_chars writes it.
void setNumber(std::string& text, unsigned value) {
    if (value < 10) {
        sizedTo(text, 1)[0] = static_cast<char>('0' + value);
        return;
    }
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

void setFormFromRecord(PilotForm& form, const PilotRecord& record, uint16_t fields) {
    const auto wanted = [fields](int field) { return (fields >> (field - 1) & 1) != 0; };
    if (wanted(1)) {
        const void* end = std::memchr(record.name.data(), 0, record.name.size());
        const std::size_t nameLength =
            end ? static_cast<std::size_t>(static_cast<const uint8_t*>(end) - record.name.data())
                : record.name.size();
        char* name = sizedTo(form.nameText, PilotForm::nameWidth);
        std::memcpy(name, record.name.data(), nameLength);
        std::memset(name + nameLength, ' ', PilotForm::nameWidth - nameLength);
    }
    if (wanted(2)) setNumber(form.rankText, static_cast<unsigned>(ByteToNumber(record.rank)));
    // Bits 6 and 5 are retired and dead; 4 down to 0 the medals, highest first.
    const uint8_t bits = record.statusMedals;
    const auto setFlag = [bits, &wanted](int field, std::string& text, int bit) {
        if (wanted(field)) sizedTo(text, 1)[0] = (bits >> bit) & 1 ? '1' : '0';
    };
    setFlag(3, form.retiredText, 6);
    setFlag(4, form.deadText, 5);
    setFlag(5, form.airmansMedalText, 0);
    setFlag(6, form.flyingCrossText, 1);
    setFlag(7, form.silverStarText, 2);
    setFlag(8, form.airForceCrossText, 3);
    setFlag(9, form.medalOfHonorText, 4);
    if (wanted(10))
        setNumber(form.difficultyText, static_cast<unsigned>(ByteToNumber(record.difficulty)));
    if (wanted(11))
        setNumber(form.theaterText, static_cast<unsigned>(ByteToNumber(record.theater)));
    if (wanted(12))
        setFixedWidth<PilotForm::totalScoreWidth>(form.totalScoreText, record.totalScore);
    if (wanted(13))
        setFixedWidth<PilotForm::bestMissionWidth>(form.bestMissionText, record.bestMission);
}

uint16_t fieldsThatMayDiffer(const PilotRecord& one, const PilotRecord& other) {
    unsigned fields = 0;
    const auto mark = [&fields](int field, bool differs) {
        if (differs) fields |= 1u << (field - 1);
    };
    // Each field from the bytes setFormFromRecord reads it from.
    mark(1, one.name != other.name);
    mark(2, one.rank != other.rank);
    // Retired (bit 6) and dead (bit 5) are fields 3 and 4, the medals (bits
    // 0 up to 4) fields 5 up to 9.
    const unsigned flags = one.statusMedals ^ other.statusMedals;
    fields |= (flags >> 6 & 1) << 2 | (flags >> 5 & 1) << 3 | (flags & 0x1F) << 4;
    mark(10, one.difficulty != other.difficulty);
    mark(11, one.theater != other.theater);
    mark(12, one.totalScore != other.totalScore);
    mark(13, one.bestMission != other.bestMission);
    return static_cast<uint16_t>(fields);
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
