#pragma once
#include <string>
#include <string_view>

#include "app/PilotForm.h"
#include "screen/TextConsole.h"

namespace app {

// Checks all thirteen form texts after one of them changed and replaces every
// text that is out of range with a fixed value. Nothing is refused: the edit
// form chirps and re-edits the field when `corrected` reads "YES".
class FieldValidator {
  public:
    FieldValidator(PilotForm& form, screen::TextConsole& console)
        : form_(form), console_(console) {}

    // The edit form sets "NO " before each run; every replacement sets "YES".
    std::string corrected = "NO ";

    // Runs every check each time, in a fixed order; a replacement stops none
    // of the later ones. Reprints the two score texts when they are rebuilt.
    void operator()();

  private:
    void checkFirstCharacter(std::string& text, char last, std::string_view replacement);
    void checkWholeNumber(FormText member, std::size_t width, double maximum,
                          std::string_view replacement);
    void replace(std::string& text, std::string_view replacement);

    PilotForm& form_;
    screen::TextConsole& console_;
};

}  // namespace app
