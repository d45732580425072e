#include "app/FieldValidator.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace app {

namespace {

class Checks {
  public:
    explicit Checks(PilotForm& form) : form_(form) {}

    void firstCharacter(FormText member, char last, std::string_view replacement) {
        // Only the first character counts: a stored 15 passes as a rank. An
        // empty text reads its terminating code 0 here and is replaced.
        const char first = (form_.*member)[0];
        if (first < '0' || first > last) replace(member, replacement);
    }

    void wholeNumber(FormText member, std::size_t width, double maximum,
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
            replace(member, replacement);
        } else {
            // Only digits, blanks and code 0 passed, so the value is a whole
            // number of at most `width` digits: the digits up to the first
            // code 0, blanks left out, as textValue reads them.
            int64_t value = 0;
            for (const char ch : field) {
                if (ch == '\0') break;
                if (ch != ' ') value = value * 10 + (ch - '0');
            }
            std::string rebuilt = std::to_string(value);
            if (rebuilt.size() < width) rebuilt.resize(width, ' ');
            const int number = fieldNumber(member);
            if (text != rebuilt) {
                text = rebuilt;
                result_.changed[static_cast<std::size_t>(number - 1)] = true;
            }
            auto& [rebuiltField, shown] = result_.rebuilt[result_.rebuiltCount++];
            rebuiltField = number;
            shown = std::move(rebuilt);
            // The text is now the value's digits; a replacement is in range.
            if (static_cast<double>(value) > maximum) replace(member, replacement);
        }
    }

    FormCorrection done() && { return std::move(result_); }

  private:
    static std::size_t index(FormText member) {
        return static_cast<std::size_t>(fieldNumber(member) - 1);
    }

    // A replacement is never the text it replaces, nor the one checked: the
    // texts replaced are out of range, the replacements in it.
    void replace(FormText member, std::string_view replacement) {
        // Not text = replacement: GCC 12 warns falsely (-Wrestrict) on that form once inlined.
        form_.*member = std::string(replacement);
        result_.changed[index(member)] = true;
        result_.chirpDue = true;
    }

    PilotForm& form_;
    FormCorrection result_;
};

}  // namespace

FormCorrection FieldValidator(PilotForm& form) {
    Checks check(form);
    check.firstCharacter(&PilotForm::airmansMedalText, '1', "1");
    check.firstCharacter(&PilotForm::flyingCrossText, '1', "1");
    check.firstCharacter(&PilotForm::silverStarText, '1', "1");
    check.firstCharacter(&PilotForm::airForceCrossText, '1', "1");
    check.firstCharacter(&PilotForm::medalOfHonorText, '1', "1");
    check.firstCharacter(&PilotForm::deadText, '1', "0");
    check.firstCharacter(&PilotForm::retiredText, '1', "0");
    check.firstCharacter(&PilotForm::rankText, '6', "6");
    check.firstCharacter(&PilotForm::difficultyText, '4', "0");
    check.firstCharacter(&PilotForm::theaterText, '4', "0");
    check.wholeNumber(&PilotForm::totalScoreText, PilotForm::totalScoreWidth, 2147483647.0,
                      "2147483647");
    check.wholeNumber(&PilotForm::bestMissionText, PilotForm::bestMissionWidth, 32767.0, "32767");
    return std::move(check).done();
}

}  // namespace app
