#include "app/PilotForm.h"

#include <stdexcept>

namespace app {

std::string& PilotForm::text(int field) {
    return const_cast<std::string&>(static_cast<const PilotForm&>(*this).text(field));
}

const std::string& PilotForm::text(int field) const {
    if (field < 1 || field > fieldCount) throw std::out_of_range("no such field");
    return this->*formFields[static_cast<std::size_t>(field - 1)];
}

}  // namespace app
