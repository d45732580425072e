#include "app/EditForm.h"

#include <string>
#include <string_view>

#include "app/ColorPairs.h"
#include "app/CorrectionChirp.h"
#include "app/SavePilot.h"
#include "fieldedit/FieldEditor.h"
#include "pc/ScanCodes.h"

namespace app {

namespace {

// Codes 24 and 25 are the PC's up and down arrows.
const std::string editFooter =
    std::string(" F1 - Save Pilot     ESC - No Save      ") + "\x18\x19" + " - Next Field ";

}  // namespace

// For a score above its maximum this prints the number as typed, not the replacement now in the
// form; run() paints the replacement when it edits the current field again.
void EditForm::showCorrection(screen::TextConsole& console, const FormCorrection& correction) {
    for (std::size_t i = 0; i < correction.rebuiltCount; ++i) {
        const auto& [field, text] = correction.rebuilt[i];
        console.setCursor(BrowseScreen::fieldRow(field), BrowseScreen::valueColumn);
        console.printText(text, true);
    }
}

void EditForm::tellEditing(int field, const std::string& text, int16_t overwriteCursor,
                           int16_t insertCursor) {
    EditorWatcher::State& watched = state_.watched;
    watched.screen = EditorWatcher::Screen::form;
    watched.pilotNumber = state_.pilotNumber;
    watched.formChanged = false;
    const PilotForm saved = formFromRecord(state_.record);
    // As the record holds them: the field editor ends a text it shortened
    // with a code 0, and the record keeps no blanks at the end of a name.
    const auto trimmed = [](std::string_view text) {
        text = text.substr(0, text.find('\0'));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    for (int other = 1; other <= PilotForm::fieldCount; ++other) {
        if (trimmed(saved.text(other)) != trimmed(state_.form.text(other)))
            watched.formChanged = true;
    }
    watched.editing = true;
    watched.field = {.number = field,
                     .label = BrowseScreen::fieldLabel(field),
                     .row = BrowseScreen::fieldRow(field) - 1,
                     .column = BrowseScreen::valueColumn - 1,
                     .width = static_cast<int>(text.size()),
                     .text = text,
                     .overwriteCursor = static_cast<uint16_t>(overwriteCursor),
                     .insertCursor = static_cast<uint16_t>(insertCursor)};
    state_.watcher->shows(watched);
}

void EditForm::run() {
    browseScreen_.formChanging();
    setColors(console_, editColors);
    console_.setCursor(25, 12);
    console_.printText(editFooter, false);
    // The console prints only the fields left, in their plain colours; the
    // field being edited is painted straight into text memory.
    setColors(console_, valueColors);

    int16_t foreground = editColors.foreground, background = editColors.background;
    // Every field is painted and edited in the same colours.
    int16_t fieldAttribute = 0;
    screen::MakeAttribute(fieldAttribute, foreground, background);
    fieldedit::FieldEditor fieldEditor(pc_, video_);
    int16_t currentField = 1;
    // Kept from field to field, so that moving between fields allocates nothing.
    std::string resultText;

    for (;;) {
        const int16_t row = static_cast<int16_t>(BrowseScreen::fieldRow(currentField));
        // The field's text as it was, until the edit's result is known:
        // nothing else writes the form meanwhile.
        std::string& formText = state_.form.text(currentField);
        resultText = formText;

        int16_t page = 0, paintRow = row, paintColumn = BrowseScreen::valueColumn;
        video_.VideoWrite(formText, page, paintRow, paintColumn, fieldAttribute);

        int16_t overwriteCursor = 0x0607, insertCursor = 0x0407, fillCharacter = ' ';
        // Nobody watching, the form is not compared with its record.
        if (state_.watcher != &EditorWatcher::none())
            tellEditing(currentField, formText, overwriteCursor, insertCursor);
        int16_t fieldRow = row, fieldColumn = BrowseScreen::valueColumn, videoPage = 0;
        int16_t cursorKeysExit = 0, ctrlKeysExit = 0, acceptControlChars = 0;
        int16_t exitShiftCode = 0, exitScanCode = 0, exitCharCode = 0, cursorStatus = 1;
        fieldEditor(formText, fieldAttribute, overwriteCursor, insertCursor, fillCharacter,
                    fieldRow, fieldColumn, videoPage, cursorKeysExit, ctrlKeysExit,
                    acceptControlChars, exitShiftCode, exitScanCode, exitCharCode, resultText,
                    cursorStatus);

        const bool edited = resultText != formText;
        if (edited) formText = resultText;
        console_.setCursor(row, BrowseScreen::valueColumn);
        console_.printText(resultText, true);

        if (exitScanCode == pc::scan::esc) {
            browseScreen_.showPilot();  // every change since the form opened is dropped
            return;
        }
        if (edited) {
            const FormCorrection correction = FieldValidator(state_.form);
            showCorrection(console_, correction);
            if (correction.chirpDue) {
                // The exit key is dropped: the corrected field is edited again.
                CorrectionChirp(console_);
                continue;
            }
        }
        switch (exitScanCode) {
            case pc::scan::f1:
                SavePilot(state_);
                state_.saves->saved(state_.pilotNumber, state_.record);
                // Of the file saved into, whatever the name leads to now.
                state_.versions->keep(state_.file.path(), state_.file.openFile());
                return;
            case pc::scan::up:
                currentField = currentField == 1 ? PilotForm::fieldCount
                                                 : static_cast<int16_t>(currentField - 1);
                break;
            case pc::scan::down:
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
