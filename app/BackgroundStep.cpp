/*
 * Runs work aside, catches whatever it throws and rethrows that from finish(), on the caller's
 * thread.
 */
#include "app/BackgroundStep.h"

namespace app {

BackgroundStep::~BackgroundStep() {
    join();
}

void BackgroundStep::start(std::function<void()> work) {
    finish();
    runAside([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
}

void BackgroundStep::finish() {
    // failure_ has no lock; the join puts the work's write before this read.
    join();
    if (!failure_) return;
    const std::exception_ptr failure = failure_;
    // Cleared before the throw, so that a later finish() or start() does not throw it again.
    failure_ = nullptr;
    std::rethrow_exception(failure);
}

void BackgroundStep::join() noexcept {
    if (thread_.joinable()) thread_.join();
}

}  // namespace app
