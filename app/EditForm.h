#pragma once
#include <cstdint>
#include <string>

#include "app/BrowseScreen.h"
#include "app/EditorState.h"
#include "app/FieldValidator.h"
#include "pc/Pc.h"
#include "screen/DirectVideo.h"
#include "screen/TextConsole.h"

namespace app {

// Edits the thirteen texts of the pilot on screen, one field at a time, in
// place; F1 saves the pilot, Esc drops every change.
class EditForm {
  public:
    EditForm(pc::Pc& pc, EditorState& state, screen::TextConsole& console,
             screen::DirectVideo& video, BrowseScreen& browseScreen)
        : pc_(pc), state_(state), console_(console), video_(video), browseScreen_(browseScreen) {}

    void run();

    // Reprints the texts the validator rebuilt, as rebuilt, in field order,
    // each with a line end, in the console's colours.
    static void showCorrection(screen::TextConsole& console, const FormCorrection& correction);

  private:
    // Tells a watcher of the field about to be edited, and of the form.
    void tellEditing(int field, const std::string& text, int16_t overwriteCursor,
                     int16_t insertCursor);

    pc::Pc& pc_;
    EditorState& state_;
    screen::TextConsole& console_;
    screen::DirectVideo& video_;
    BrowseScreen& browseScreen_;
};

}  // namespace app
