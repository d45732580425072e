#include "app/PilotForm.h"

#include <stdexcept>

namespace app {

std::string& PilotForm::text(int field) {
    return const_cast<std::string&>(static_cast<const PilotForm&>(*this).text(field));
}

const std::string& PilotForm::text(int field) const {
    switch (field) {
        case 1:
            return nameText;
        case 2:
            return rankText;
        case 3:
            return retiredText;
        case 4:
            return deadText;
        case 5:
            return airmansMedalText;
        case 6:
            return flyingCrossText;
        case 7:
            return silverStarText;
        case 8:
            return airForceCrossText;
        case 9:
            return medalOfHonorText;
        case 10:
            return difficultyText;
        case 11:
            return theaterText;
        case 12:
            return totalScoreText;
        case 13:
            return bestMissionText;
        default:
            throw std::out_of_range("no such field");
    }
}

}  // namespace app
