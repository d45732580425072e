#pragma once
#include <string>

namespace app {

// The thirteen texts of the pilot on screen, in field order. Texts are CP437
// byte strings; each keeps the length it was built with.
struct PilotForm {
    static constexpr int fieldCount = 13;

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

}  // namespace app
