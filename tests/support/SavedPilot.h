#pragma once
// One pilot's edit form texts and the record its save must write, shared by
// the tests of the form's save and of the import, which must give the same
// bytes. Header only: test_support itself does not link app.
#include <cstdint>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "app/PilotForm.h"

namespace testing_support {

// The record the save replaces: every flag bit set, bit 7 included.
inline std::vector<uint8_t> oldPilotRecord() {
    return recordBytes("OLD NAME", -1, -1, 200, 0xFF, 9, 9);
}

inline app::PilotForm savedPilotForm() {
    app::PilotForm form;
    form.nameText = std::string("JANE DOE") + '\0' + std::string(13, ' ');
    form.rankText = "3";
    form.retiredText = "1";
    form.deadText = "0";
    form.airmansMedalText = "1";
    form.flyingCrossText = "0";
    form.silverStarText = "1";
    form.airForceCrossText = "1";
    form.medalOfHonorText = "0";
    form.difficultyText = "4";
    form.theaterText = "2";
    form.totalScoreText = "123456789 ";
    form.bestMissionText = "32767";
    return form;
}

// The 32 bytes savedPilotForm() stands for.
inline std::vector<uint8_t> savedPilotRecord() {
    return {
        'J',  'A', 'N', 'E', ' ', 'D', 'O', 'E', 0,    ' ',  ' ',  ' ',  ' ',  ' ',
        ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x15, 0xCD, 0x5B, 0x07, 0xFF, 0x7F,
        3,     // rank
        0x4D,  // retired, Air Force Cross, Silver Star, Airman's Medal; bit 7 cleared
        2,     // theater
        4,     // difficulty
    };
}

}  // namespace testing_support
