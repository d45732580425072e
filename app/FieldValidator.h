#pragma once
#include <string>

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
    void checkFirstCharacter(std::string& text, char last, const char* replacement);
    void checkWholeNumber(std::string& text, std::size_t width, double maximum,
                          const char* replacement, int row);
    void replace(std::string& text, const char* replacement);

    PilotForm& form_;
    screen::TextConsole& console_;
};

}  // namespace app
