#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "sound/SoundDevice.h"
#include "sound/ToneSink.h"

namespace sound {

// Real tones through a sound device. A thread of its own feeds the device,
// so nothing the program does (drawing, a stalled screen, a flood of keys)
// holds the sound up; it sleeps while all is silent, and the device is opened
// on that thread at the first sound, not before. Where the device cannot
// open, is slow to, or fails later, the fallback sounds instead, for the rest
// of the run; nothing ever blocks on the device.
class DeviceSink : public ToneSink {
  public:
    // Opens the device, on the feeder's thread; none when it cannot. May take
    // long (a library loaded, a plugin, a sound server): nobody waits on it.
    using Opener = std::function<std::unique_ptr<SoundDevice>()>;

    struct Timing {
        // How often the feeder wakes while sound plays.
        Clock::duration period;
        // How much sound is kept queued ahead of the device, so that a late
        // wake-up does not run it dry.
        Clock::duration cushion;
        // How long the first sound waits for the device to open before the
        // fallback takes it.
        std::chrono::milliseconds openPatience;
        // How long ending waits for the feeder to let go of the device.
        std::chrono::milliseconds closePatience;
    };

    DeviceSink(Opener open, Timing timing, ToneSink& fallback);
    ~DeviceSink() override;
    DeviceSink(const DeviceSink&) = delete;
    DeviceSink& operator=(const DeviceSink&) = delete;

    void speakerOn(double frequency, Clock::time_point at) override;
    void speakerOff(Clock::time_point at) override;
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override;
    void silence(Clock::time_point at) override;

    // What the feeder shares with the program, kept alive by both.
    struct Feeder;

  protected:
    // Starts the feeder's thread; a platform whose signals are the program's
    // to handle keeps them from it. Throws std::system_error.
    virtual std::thread startFeeder(std::function<void()> run);

  private:
    // Hands a change to the feeder when the device plays; false when the
    // fallback is to sound instead. Only a sound (`starts`) opens the device.
    template <typename Change>
    bool post(bool starts, Change change);

    std::shared_ptr<Feeder> feeder_;
    ToneSink& fallback_;
    std::thread thread_;
    bool started_ = false;
    bool failed_ = false;
};

}  // namespace sound
