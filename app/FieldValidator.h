#pragma once
#include <array>
#include <optional>
#include <string>

#include "app/PilotForm.h"

namespace app {

// What checking the thirteen texts came to. Field n is at index n - 1.
struct FormCorrection {
    PilotForm form;  // the texts as corrected
    // The texts that differ from the ones checked.
    std::array<bool, PilotForm::fieldCount> changed{};
    // The whole numbers rebuilt to their width, as rebuilt: the edit form
    // reprints each so, even where an out-of-range value then replaced it.
    std::array<std::optional<std::string>, PilotForm::fieldCount> rebuilt;
    // A text was replaced with a fixed value: the edit form chirps and edits
    // the field again.
    bool chirpDue = false;
};

// Checks all thirteen texts after one of them changed and replaces every text
// that is out of range with a fixed value; nothing is refused. Every check
// runs each time, in a fixed order; a replacement stops none of the later ones.
FormCorrection FieldValidator(const PilotForm& form);

}  // namespace app
