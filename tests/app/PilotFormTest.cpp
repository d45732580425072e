// The form's texts set from a record field by field, and which fields two
// records may show differently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PilotForm.h"

namespace {

using app::PilotForm;
using app::PilotRecord;

PilotRecord record(const std::string& name, int32_t score, int16_t best, uint8_t rank,
                   uint8_t status, uint8_t theater, uint8_t difficulty) {
    PilotRecord r;
    r.name.fill(0);
    name.copy(reinterpret_cast<char*>(r.name.data()), r.name.size());
    r.totalScore = score;
    r.bestMission = best;
    r.rank = rank;
    r.statusMedals = status;
    r.theater = theater;
    r.difficulty = difficulty;
    return r;
}

// Records that share some fields' bytes and not others.
const std::vector<PilotRecord> records = {
    record("JOHN SMITH", 123456, 789, 3, 0xD5, 2, 4),
    record("JOHN SMITH", 123456, 789, 3, 0xD4, 2, 4),
    record("ANN", 123456, -789, 200, 0x2A, 1, 4),
    record("ANN", 5, 789, 3, 0xFF, 2, 0),
    record(std::string("JOHN SMITH\0XY", 13), 123456, 789, 3, 0x55, 9, 4),
    record("", 0, 0, 0, 0, 0, 0),
};

TEST(PilotFormTest, AFieldLeftOutOfTheDifferencesShowsTheSameText) {
    for (std::size_t a = 0; a < records.size(); ++a) {
        for (std::size_t b = 0; b < records.size(); ++b) {
            const PilotForm one = app::formFromRecord(records[a]);
            const PilotForm other = app::formFromRecord(records[b]);
            const unsigned differ = app::fieldsThatMayDiffer(records[a], records[b]);
            EXPECT_EQ(differ == 0, records[a] == records[b]) << a << " and " << b;
            for (int field = 1; field <= PilotForm::fieldCount; ++field) {
                const bool textsDiffer = one.text(field) != other.text(field);
                const bool told = (differ >> (field - 1) & 1) != 0;
                // Told apart exactly where the texts differ, but for a name's
                // bytes after its code 0, which differ without showing.
                if (field == 1 && told && !textsDiffer) continue;
                EXPECT_EQ(told, textsDiffer) << a << " and " << b << ", field " << field;
            }
        }
    }
}

TEST(PilotFormTest, OnlyTheFieldsAskedForAreSet) {
    const PilotForm first = app::formFromRecord(records[0]);
    const PilotForm second = app::formFromRecord(records[2]);
    for (const uint16_t fields : {uint16_t{0}, uint16_t{1}, uint16_t{0x1FFE}, uint16_t{0x0155},
                                  uint16_t{1 << 12}, PilotForm::allFields}) {
        PilotForm form = first;
        app::setFormFromRecord(form, records[2], fields);
        for (int field = 1; field <= PilotForm::fieldCount; ++field) {
            const PilotForm& from = fields >> (field - 1) & 1 ? second : first;
            EXPECT_EQ(form.text(field), from.text(field)) << std::hex << fields << " " << field;
        }
    }
}

}  // namespace
