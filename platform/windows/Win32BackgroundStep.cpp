// app/BackgroundStep.h on Windows: a thread of its own.
#include <system_error>

#include "app/BackgroundStep.h"

namespace app {

void BackgroundStep::runAside(std::function<void()> work) {
    try {
        // A copy: the thread's own would be gone should it fail to start.
        thread_ = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, as it would have been.
        work();
    }
}

}  // namespace app
