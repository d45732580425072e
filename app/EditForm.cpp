#include "app/EditForm.h"

namespace app {

void EditForm::run() {}

}  // namespace app
