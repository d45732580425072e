#include "app/EditForm.h"

#include <string>

#include "app/CorrectionChirp.h"
#include "app/FieldValidator.h"
#include "app/SavePilot.h"
#include "fieldedit/FieldEditor.h"

namespace app {

namespace {

constexpr int16_t escScan = 1, f1Scan = 59, upScan = 72, downScan = 80;

// Codes 24 and 25 are the PC's up and down arrows.
const std::string editFooter =
    std::string(" F1 - Save Pilot     ESC - No Save      ") + "\x18\x19" + " - Next Field ";

}  // namespace

void EditForm::run() {
    console_.setColor(1, 7);
    console_.setCursor(25, 12);
    console_.printText(editFooter, false);

    int16_t foreground = 1, background = 7, fieldAttribute = 0;
    fieldedit::FieldEditor fieldEditor(pc_, video_);
    FieldValidator validator(state_.form, console_);
    int16_t currentField = 1;

    for (;;) {
        const int16_t row = static_cast<int16_t>(BrowseScreen::fieldRow(currentField));
        std::string originalText = state_.form.text(currentField);
        std::string resultText = originalText;

        screen::MakeAttribute(fieldAttribute, foreground, background);
        int16_t page = 0, paintRow = row, paintColumn = BrowseScreen::valueColumn;
        video_.VideoWrite(originalText, page, paintRow, paintColumn, fieldAttribute);

        screen::MakeAttribute(fieldAttribute, foreground, background);
        int16_t overwriteCursor = 0x0607, insertCursor = 0x0407, fillCharacter = ' ';
        int16_t fieldRow = row, fieldColumn = BrowseScreen::valueColumn, videoPage = 0;
        int16_t cursorKeysExit = 0, ctrlKeysExit = 0, acceptControlChars = 0;
        int16_t exitShiftCode = 0, exitScanCode = 0, exitCharCode = 0, cursorStatus = 1;
        fieldEditor(originalText, fieldAttribute, overwriteCursor, insertCursor, fillCharacter,
                    fieldRow, fieldColumn, videoPage, cursorKeysExit, ctrlKeysExit,
                    acceptControlChars, exitShiftCode, exitScanCode, exitCharCode, resultText,
                    cursorStatus);

        console_.setColor(15, 1);
        state_.form.text(currentField) = resultText;
        console_.setCursor(row, BrowseScreen::valueColumn);
        console_.printText(resultText, true);

        if (exitScanCode == escScan) {
            browseScreen_.showPilot();  // every change since the form opened is dropped
            return;
        }
        if (resultText != originalText) {
            validator.corrected = "NO ";
            validator();
            if (validator.corrected == "YES") {
                // The exit key is dropped: the corrected field is edited again.
                CorrectionChirp(console_);
                continue;
            }
        }
        switch (exitScanCode) {
            case f1Scan:
                SavePilot(state_);
                return;
            case upScan:
                currentField = currentField == 1 ? PilotForm::fieldCount
                                                 : static_cast<int16_t>(currentField - 1);
                break;
            case downScan:
                currentField = currentField == PilotForm::fieldCount
                                   ? 1
                                   : static_cast<int16_t>(currentField + 1);
                break;
            default:
                break;
        }
    }
}

}  // namespace app
