#pragma once
#include <exception>
#include <functional>
#include <thread>

namespace app {

// One piece of work done aside, on a thread of its own, while the program
// carries on; finish() waits for it and passes on whatever it threw. The work
// must leave the PC and the screen alone. Where there are no threads (the
// browser build) it is done at once, in start().
class BackgroundStep {
  public:
    BackgroundStep() = default;
    ~BackgroundStep();  // waits; what the work threw is dropped then
    BackgroundStep(const BackgroundStep&) = delete;
    BackgroundStep& operator=(const BackgroundStep&) = delete;

    // At most one step at a time: an unfinished one is finished first.
    void start(std::function<void()> work);
    // Waits for the work, then throws what it threw; nothing when none is due.
    void finish();

  private:
    void join() noexcept;

    std::thread thread_;
    std::exception_ptr failure_;
};

}  // namespace app
