#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "app/PilotForm.h"

namespace app {

// What correcting the thirteen texts came to. Field n is at index n - 1.
struct FormCorrection {
    // The texts that differ from the ones checked.
    std::array<bool, PilotForm::fieldCount> changed{};
    // The whole numbers rebuilt to their width, in field order, as rebuilt:
    // the edit form reprints each so, even where an out-of-range value then
    // replaced it. Only the two scores are whole numbers.
    struct Rebuilt {
        int field;
        std::string text;
    };
    std::array<Rebuilt, 2> rebuilt{};
    std::size_t rebuiltCount = 0;
    // A text was replaced with a fixed value: the edit form chirps and edits
    // the field again.
    bool chirpDue = false;
};

// Checks all thirteen texts after one of them changed and corrects them in
// place, drawing nothing: every text that is out of range is replaced with a
// fixed value; nothing is refused. Every check runs each time, in a fixed
// order; a replacement stops none of the later ones.
FormCorrection FieldValidator(PilotForm& form);

}  // namespace app
