#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "app/EditorState.h"
#include "screen/TextConsole.h"

namespace app {

// The program's one screen: fixed texts drawn once, and the current pilot's
// thirteen texts in the value column.
class BrowseScreen {
  public:
    // The labels of the value column's rows start here; each ends a blank before its value.
    static constexpr int labelColumn = 5;
    static constexpr int valueColumn = 25;

    BrowseScreen(EditorState& state, screen::TextConsole& console)
        : state_(state), console_(console) {}

    // Title, rulers, labels and legends; leaves the colours at 7 on 1.
    void drawStaticScreen();
    // Reads the record at the current position, rebuilds the form texts and
    // prints them with the pilot number, each only where the screen may not
    // show it already; leaves the colours at 15 on 1.
    void showPilot();
    // The form's texts are about to be changed by more than showPilot: the
    // next showPilot sets every one of them again.
    void formChanging() { shown_.formSet = false; }

    // The screen row of each field, 1-13.
    static int fieldRow(int field);
    // The label each field, 1-13, has on the screen, without its leader (UTF-8).
    static std::string fieldLabel(int field);

  private:
    void printAt(int row, int column, std::string_view utf8Text, bool lineEnd = true);

    // What the value column held when showPilot last finished: the record
    // its texts came from, and the write count of each field's row then;
    // and whether the form still holds the texts of that record.
    struct Shown {
        bool known = false;
        bool formSet = false;
        PilotRecord record;
        std::array<uint32_t, PilotForm::fieldCount> rowWrites{};
    };

    EditorState& state_;
    screen::TextConsole& console_;
    Shown shown_;
};

}  // namespace app
