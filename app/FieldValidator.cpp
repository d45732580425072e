#include "app/FieldValidator.h"

#include <cstdint>
#include <string_view>

#include "app/BrowseScreen.h"
#include "app/TextValue.h"

namespace app {

void FieldValidator::operator()() {
    checkFirstCharacter(form_.airmansMedalText, '1', "1");
    checkFirstCharacter(form_.flyingCrossText, '1', "1");
    checkFirstCharacter(form_.silverStarText, '1', "1");
    checkFirstCharacter(form_.airForceCrossText, '1', "1");
    checkFirstCharacter(form_.medalOfHonorText, '1', "1");
    checkFirstCharacter(form_.deadText, '1', "0");
    checkFirstCharacter(form_.retiredText, '1', "0");
    checkFirstCharacter(form_.rankText, '6', "6");
    checkFirstCharacter(form_.difficultyText, '4', "0");
    checkFirstCharacter(form_.theaterText, '4', "0");
    checkWholeNumber(&PilotForm::totalScoreText, PilotForm::totalScoreWidth, 2147483647.0,
                     "2147483647");
    checkWholeNumber(&PilotForm::bestMissionText, PilotForm::bestMissionWidth, 32767.0, "32767");
}

void FieldValidator::checkFirstCharacter(std::string& text, char last,
                                         std::string_view replacement) {
    // Only the first character counts: a stored 15 passes as a rank. An empty
    // text reads its terminating code 0 here and is replaced.
    const char first = text[0];
    if (first < '0' || first > last) replace(text, replacement);
}

void FieldValidator::checkWholeNumber(FormText member, std::size_t width, double maximum,
                                      std::string_view replacement) {
    std::string& text = form_.*member;
    const std::string_view field = std::string_view(text).substr(0, width);
    bool scanPassed = true;
    for (const char ch : field) {
        if (!((ch >= '0' && ch <= '9') || ch == ' ' || ch == '\0')) {
            scanPassed = false;
            break;
        }
    }
    if (!scanPassed) {
        replace(text, replacement);
    } else {
        // Only digits, blanks and code 0 passed, so the value is a whole
        // number of at most `width` digits and converts exactly.
        std::string rebuilt = std::to_string(static_cast<int64_t>(textValue(field)));
        if (rebuilt.size() < width) rebuilt.resize(width, ' ');
        text = rebuilt;
        console_.setCursor(BrowseScreen::fieldRow(fieldNumber(member)), BrowseScreen::valueColumn);
        console_.printText(text, true);
    }
    const double value = textValue(text);
    if (value < 0 || value > maximum) replace(text, replacement);
}

void FieldValidator::replace(std::string& text, std::string_view replacement) {
    // Not text = replacement: GCC 12 warns falsely (-Wrestrict) on that form once inlined.
    text = std::string(replacement);
    corrected = "YES";
}

}  // namespace app
