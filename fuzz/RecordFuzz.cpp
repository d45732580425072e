// A record's 32 bytes and the form texts they show as. Any bytes read as a
// record write back as the same bytes; a record shown in the form and saved
// unedited converts without a failure, keeps every value the form can show
// and is stable when shown and saved again; any texts typed into the form
// either make a record or end in the conversion's own report.
//
// Input: the record's 32 bytes, then for each of the thirteen texts a length
// byte and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzInput.h"
#include "app/PilotForm.h"
#include "app/PilotRecord.h"
#include "failure/FatalError.h"

namespace {

using app::PilotForm;
using app::PilotRecord;

// The name as the form holds it: up to its first code 0, padded with spaces.
std::array<uint8_t, PilotRecord::nameLength> nameAsShown(const PilotRecord& record) {
    auto name = record.name;
    const auto end = std::find(name.begin(), name.end(), uint8_t{0});
    std::fill(end, name.end(), uint8_t{' '});
    return name;
}

void checkShownAndSaved(const PilotRecord& record) {
    const PilotForm form = app::formFromRecord(record);
    fuzz::require(form.nameText.size() == PilotRecord::nameLength &&
                      form.totalScoreText.size() == 10 && form.bestMissionText.size() == 5,
                  "the name, score and mission texts have their fixed widths");
    PilotRecord saved;
    try {
        saved = app::recordFromForm(form);
    } catch (const failure::FatalError&) {
        fuzz::require(false, "an unedited form always converts");
    }
    fuzz::require(saved.name == nameAsShown(record), "the name is kept up to its code 0");
    fuzz::require(saved.rank == record.rank && saved.theater == record.theater &&
                      saved.difficulty == record.difficulty,
                  "rank, theater and difficulty are kept");
    fuzz::require(saved.statusMedals == (record.statusMedals & 0x7F),
                  "the flags and medals are kept, bit 7 cleared");
    // Values whose text is wider than the field show, and save, cut.
    if (record.totalScore > -1'000'000'000)
        fuzz::require(saved.totalScore == record.totalScore, "a total score that fits is kept");
    if (record.bestMission > -10'000)
        fuzz::require(saved.bestMission == record.bestMission, "a best mission that fits is kept");
    fuzz::require(app::recordFromForm(app::formFromRecord(saved)) == saved,
                  "a saved record shown and saved again is unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::array<uint8_t, PilotRecord::size> bytes{};
    for (uint8_t& byte : bytes) byte = input.byte();

    const PilotRecord record = PilotRecord::fromBytes(bytes);
    fuzz::require(record.toBytes() == bytes, "a record's bytes write back unchanged");
    checkShownAndSaved(record);

    if (input.empty()) return 0;
    PilotForm typed = app::formFromRecord(record);
    for (int field = 1; field <= PilotForm::fieldCount; ++field)
        typed.text(field) = input.text(input.byte());
    try {
        const PilotRecord converted = app::recordFromForm(typed);
        fuzz::require(PilotRecord::fromBytes(converted.toBytes()) == converted,
                      "a converted record's bytes read back as the record");
    } catch (const failure::FatalError& error) {
        fuzz::require(error.messageNumber() == failure::message::illegalFunctionCall ||
                          error.messageNumber() == failure::message::overflow,
                      "a text that does not convert ends as an illegal call or an overflow");
    }
    return 0;
}
