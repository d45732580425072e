#pragma once
#include <memory>
#include <thread>

#include "sound/ToneSink.h"

namespace windows {

// Real tones through the Windows sound device (waveOut). A thread of its own
// renders the speaker's square wave into the device's buffers, so nothing
// the program does holds the sound up; it sleeps while all is silent, and
// the device is opened on the first sound. Where the device cannot open
// (none, or none that takes 16-bit mono), is slow to, or fails later, the
// fallback sounds instead for the rest of the run; nothing ever blocks on it.
class WaveOutSink final : public sound::ToneSink {
  public:
    static constexpr unsigned rate = 44100;
    // How long the first sound waits for the device to open before the
    // fallback takes it, and how long ending waits for the feeder.
    static constexpr std::chrono::milliseconds openPatience{100};
    static constexpr std::chrono::milliseconds closePatience{100};

    explicit WaveOutSink(sound::ToneSink& fallback);
    ~WaveOutSink() override;
    WaveOutSink(const WaveOutSink&) = delete;
    WaveOutSink& operator=(const WaveOutSink&) = delete;

    void speakerOn(double frequency, Clock::time_point at) override;
    void speakerOff(Clock::time_point at) override;
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override;
    void silence(Clock::time_point at) override;

    struct Feeder;

  private:
    template <typename Change>
    bool post(bool starts, Change change);

    std::shared_ptr<Feeder> feeder_;
    sound::ToneSink& fallback_;
    std::thread thread_;
    bool started_ = false;
    bool failed_ = false;
};

}  // namespace windows
