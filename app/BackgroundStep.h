#pragma once
#include <exception>
#include <functional>
#include <thread>

namespace app {

// One piece of work done aside while the program carries on; finish() waits
// for it and passes on whatever it threw. The work must leave the PC and the
// screen alone. How it is done aside is the platform's (runAside).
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
    // The platform's seam: runs work, which throws nothing, on a thread of its
    // own held in thread_ (app/PosixBackgroundStep.cpp, with the signals kept
    // for the main thread; windows/Win32BackgroundStep.cpp), or at once where
    // there are no threads (web/PageBackgroundStep.cpp). A platform whose
    // thread cannot be had does the work here instead.
    void runAside(std::function<void()> work);
    void join() noexcept;

    std::thread thread_;
    std::exception_ptr failure_;
};

}  // namespace app
