/*
 * Turns a pilot's record into the values a listing shows, by way of the edit form's texts.
 */
#include "cli/PilotValues.h"

#include "app/TextValue.h"
#include "pc/Cp437.h"

namespace cli {

PilotValues valuesOf(int number, const app::PilotRecord& record) {
    const app::PilotForm form = app::formFromRecord(record);
    PilotValues values;
    values.number = number;
    std::string name = form.nameText;
    name.erase(name.find_last_not_of(' ') + 1);
    values.name = pc::cp437ToUtf8(name);
    // Form fields count from 1 and the name is field 1, so numbers[0], the rank, comes from
    // form.text(2).
    for (std::size_t i = 0; i < values.numbers.size(); ++i)
        values.numbers[i] =
            static_cast<int64_t>(app::textValue(form.text(static_cast<int>(i) + 2)));
    return values;
}

}  // namespace cli
