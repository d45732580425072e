// app/BackgroundStep.h in the page, which has no threads: the work is done at once.
#include "app/BackgroundStep.h"

namespace app {

void BackgroundStep::runAside(std::function<void()> work) {
    work();
}

}  // namespace app
