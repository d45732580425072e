#include "app/BackgroundStep.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <signal.h>
#endif

namespace app {

BackgroundStep::~BackgroundStep() {
    join();
}

void BackgroundStep::start(std::function<void()> work) {
    finish();
    auto guarded = [this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
    };
#ifdef __EMSCRIPTEN__
    guarded();
#else
#ifndef _WIN32
    // Signals stay with the main thread, whose handlers expect them there.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
#endif
    try {
        thread_ = std::thread(std::move(guarded));
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, as it would have been.
        guarded();
    }
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
#endif
}

void BackgroundStep::finish() {
    join();
    if (!failure_) return;
    const std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
}

void BackgroundStep::join() noexcept {
    if (thread_.joinable()) thread_.join();
}

}  // namespace app
