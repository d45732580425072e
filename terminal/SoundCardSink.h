#pragma once
#include <memory>
#include <string>
#include <thread>

#include "sound/ToneSink.h"

namespace terminal {

// Real tones through the sound card. A thread of its own feeds the device,
// so nothing the program does (drawing, a stalled terminal, a flood of keys)
// holds the sound up; it sleeps while all is silent, and the device is opened
// on the first sound, not before. Where the device cannot open, is slow to,
// or fails later, the fallback sounds instead, for the rest of the run.
class SoundCardSink : public sound::ToneSink {
  public:
    // How long the first sound waits for the device to open before the
    // fallback takes it.
    static constexpr std::chrono::milliseconds openPatience{50};
    // How long ending waits for the feeder to let go of the device.
    static constexpr std::chrono::milliseconds closePatience{50};

    SoundCardSink(std::string device, sound::ToneSink& fallback);
    ~SoundCardSink() override;
    SoundCardSink(const SoundCardSink&) = delete;
    SoundCardSink& operator=(const SoundCardSink&) = delete;

    void speakerOn(double frequency, Clock::time_point at) override;
    void speakerOff(Clock::time_point at) override;
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override;
    void silence(Clock::time_point at) override;

    // What the feeder shares with the program, kept alive by both.
    struct Feeder;

  private:
    // Hands a change to the feeder when the device plays; false when the
    // fallback is to sound instead. Only a sound (`starts`) opens the device.
    template <typename Change>
    bool post(bool starts, Change change);

    std::shared_ptr<Feeder> feeder_;
    sound::ToneSink& fallback_;
    std::thread thread_;
    bool started_ = false;
    bool failed_ = false;
};

}  // namespace terminal
