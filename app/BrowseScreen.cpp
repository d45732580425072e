/*
 * Draws the screen in two layers: fixed texts from tables, and one pilot's texts in the value
 * column beside them. drawStaticScreen() walks the tables; showPilot() reads a record, turns it
 * into form texts and prints those the screen may lack. It decides that from shown_, which keeps
 * the last record and the write count of each field's row, so a counted write to such a row leads
 * to a reprint. Rows and columns count from 1, and the fixed texts stay UTF-8 until printAt()
 * converts them.
 */
#include "app/BrowseScreen.h"

#include <array>
#include <bit>
#include <string>

#include "app/ColorPairs.h"
#include "app/RepeatedText.h"
#include "pc/Cp437.h"

namespace app {

namespace {

// Indexed by field - 1, which is also the field's bit number in showPilot(). The rows must agree
// with the label rows in greyTexts, since fieldLabel() finds a label by its row.
constexpr std::array<int, PilotForm::fieldCount> fieldRows{5,  6,  9,  10, 13, 14, 15,
                                                           16, 17, 19, 20, 21, 22};

struct Placed {
    int row;
    int column;
    const char* text;
};

constexpr Placed yellowTexts[] = {
    {4, 51, "        RANK         "},
    {8, BrowseScreen::labelColumn, "STATUS:            "},
    {12, BrowseScreen::labelColumn, "MEDALS:            "},
    {14, 45, " DIFFICULTY"},
    {14, 61, "    THEATER  "},
};

constexpr Placed greyTexts[] = {
    {1, 16, "SKYREACHVANGUARD  Hall of Fame Editor V 1.0"},
    {2, 16, "Release 03/14/1991  -  by Ardo Teilhaven"},
    {4, BrowseScreen::labelColumn, "Pilot Number......."},
    {4, 27, "of 8"},
    {5, BrowseScreen::labelColumn, "Pilot's Name......."},
    {6, BrowseScreen::labelColumn, "Rank..............."},
    {9, BrowseScreen::labelColumn, "  Retired.........."},
    {9, 27, "─╖"},
    {10, BrowseScreen::labelColumn, "  Dead............."},
    {10, 28, "║"},
    {11, 28, "║"},
    {12, 28, "║  0 - NO"},
    {13, BrowseScreen::labelColumn, "  Airman's Medal..."},
    {13, 28, "║  1 - YES"},
    {14, BrowseScreen::labelColumn, "  Flying Cross....."},
    {14, 28, "║"},
    {15, BrowseScreen::labelColumn, "  Silver Star......"},
    {15, 28, "║"},
    {16, BrowseScreen::labelColumn, "  Air Force Cross.."},
    {16, 28, "║"},
    {17, BrowseScreen::labelColumn, "  Medal of Honor..."},
    {17, 27, "─╜"},
    {19, BrowseScreen::labelColumn, "Difficulty........."},
    {20, BrowseScreen::labelColumn, "Theater............"},
    {21, BrowseScreen::labelColumn, "Total Score........"},
    {21, 37, "0 to 2,147,483,647"},
    {22, BrowseScreen::labelColumn, "Best Mission......."},
    {22, 37, "0 to 32,767"},
};

constexpr const char* rankLegend[] = {
    "0 - 2nd Lieutenant    ", "1 - 1st Lieutenant    ", "2 - Captain           ",
    "3 - Major             ", "4 - Lieutenant Colonel", "5 - Colonel           ",
    "6 - General           ",
};
constexpr const char* difficultyLegend[] = {
    "0 - Rookie      ", "1 - Pilot       ", "2 - Veteran     ",
    "3 - Ace         ", "4 - Demo        ",
};
constexpr const char* theaterLegend[] = {
    "0 - Libya       ", "1 - Persian Gulf", "2 - Vietnam     ",
    "3 - Middle East ", "4 - Other Areas ",
};

}  // namespace

// Field 0 wraps to a huge index and 14 lies one past the end; at() throws std::out_of_range for
// both.
int BrowseScreen::fieldRow(int field) {
    return fieldRows.at(static_cast<std::size_t>(field - 1));
}

std::string BrowseScreen::fieldLabel(int field) {
    const int row = fieldRow(field);
    for (const auto& placed : greyTexts) {
        // A row can hold more than its label: row 9 has a bracket piece at column 27, which the
        // column test passes over. For field 3 the text found is "  Retired..........", cut to
        // "Retired".
        if (placed.row != row || placed.column != labelColumn) continue;
        const std::string_view text = placed.text;
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t leader = text.find("..", first);
        return std::string(text.substr(first, leader - first));
    }
    return {};
}

void BrowseScreen::printAt(int row, int column, std::string_view utf8Text, bool lineEnd) {
    console_.setCursor(row, column);
    console_.printText(pc::utf8ToCp437(utf8Text), lineEnd);
}

void BrowseScreen::drawStaticScreen() {
    const std::string ruler = repeated("═", 80);
    setColors(console_, headingColors);
    printAt(3, 1, ruler);
    for (const auto& placed : yellowTexts) printAt(placed.row, placed.column, placed.text);
    // The lower ruler ends in column 80 of row 24: a line end there would scroll.
    printAt(24, 1, ruler, false);

    setColors(console_, labelColors);
    for (const auto& placed : greyTexts) printAt(placed.row, placed.column, placed.text);
    // One legend entry to a row: ranks on rows 5-11, the other two side by side on rows 15-19. The
    // loop bounds must match the arrays' lengths.
    for (int i = 0; i < 7; ++i) printAt(5 + i, 51, rankLegend[i]);
    for (int i = 0; i < 5; ++i) printAt(15 + i, 45, difficultyLegend[i]);
    for (int i = 0; i < 5; ++i) printAt(15 + i, 61, theaterLegend[i]);
}

void BrowseScreen::showPilot() {
    state_.record = state_.file.readRecord(state_.recordPosition);
    // Most of a pilot's texts are the last pilot's.
    const unsigned differ =
        shown_.known ? fieldsThatMayDiffer(shown_.record, state_.record) : PilotForm::allFields;
    // After formChanging() the form may hold edited texts, so all are set again even where the two
    // records are equal. What is printed still starts from differ alone.
    setFormFromRecord(state_.form, state_.record,
                      shown_.formSet ? static_cast<uint16_t>(differ) : PilotForm::allFields);
    setColors(console_, valueColors);
    console_.setCursor(4, 24);
    console_.printNumber(state_.pilotNumber);
    // A field whose row nobody has written since it was shown, from the same
    // bytes, is on the screen as it would be printed.
    unsigned print = differ;
    // Adds bit i for a row whose write count has moved, even if its text is unchanged.
    for (std::size_t i = 0; i < PilotForm::fieldCount; ++i)
        print |= unsigned{console_.rowWrites(fieldRows[i]) != shown_.rowWrites[i]} << i;
    // Visits the set bits from the lowest up: 20 (bits 2 and 4) gives i = 2, row 9; 20 & 19 leaves
    // 16, so i = 4, row 13.
    for (unsigned left = print; left != 0; left &= left - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(left));
        console_.setCursor(fieldRows[i], valueColumn);
        // Other texts may be on the screen still, the same.
        console_.reprintText(state_.form.*formFields[i], true);
        // Taken after the print, so that the print's own writes do not make the row look
        // overwritten next time.
        shown_.rowWrites[i] = console_.rowWrites(fieldRows[i]);
    }
    // Where the last text's line end leaves the cursor, printed or not.
    console_.setCursor(fieldRows.back() + 1, 1);
    shown_.known = true;
    shown_.formSet = true;
    shown_.record = state_.record;
}

}  // namespace app
