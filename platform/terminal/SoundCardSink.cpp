#include "terminal/SoundCardSink.h"

#include <signal.h>

#include "terminal/AlsaPcm.h"

namespace terminal {

namespace {

using namespace std::chrono_literals;

// A cushion of a few of the device's periods: a sound starts about 12 ms
// after it was asked for.
constexpr sound::DeviceSink::Timing timing{std::chrono::microseconds(AlsaPcm::periodMicroseconds),
                                           10ms, SoundCardSink::openPatience,
                                           SoundCardSink::closePatience};

}  // namespace

SoundCardSink::SoundCardSink(std::string device, sound::ToneSink& fallback)
    : DeviceSink(
          [name = std::move(device)]() -> std::unique_ptr<sound::SoundDevice> {
              return AlsaPcm::open(name.c_str());
          },
          timing, fallback) {}

std::thread SoundCardSink::startFeeder(std::function<void()> run) {
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread thread = DeviceSink::startFeeder(std::move(run));
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
}

}  // namespace terminal
