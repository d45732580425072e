// app/BackgroundStep.h on POSIX: a thread of its own, which takes no signal.
#include <pthread.h>
#include <signal.h>

#include <system_error>

#include "app/BackgroundStep.h"

namespace app {

void BackgroundStep::runAside(std::function<void()> work) {
    // Signals stay with the main thread, whose handlers expect them there.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        // A copy: the thread's own would be gone should it fail to start.
        thread_ = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, as it would have been.
        work();
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace app
