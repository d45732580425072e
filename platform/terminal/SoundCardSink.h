#pragma once
#include <string>
#include <thread>

#include "sound/DeviceSink.h"

namespace terminal {

// Real tones through the sound card (ALSA's device, its library loaded on the
// feeder's thread when the first tone is due), fed by sound::DeviceSink; the
// fallback (the bell) sounds where the card cannot.
class SoundCardSink : public sound::DeviceSink {
  public:
    // How long the first sound waits for the device to open before the
    // fallback takes it.
    static constexpr std::chrono::milliseconds openPatience{50};
    // How long ending waits for the feeder to let go of the device.
    static constexpr std::chrono::milliseconds closePatience{50};

    SoundCardSink(std::string device, sound::ToneSink& fallback);

  protected:
    // The feeder takes no signals: they are the program's to handle.
    std::thread startFeeder(std::function<void()> run) override;
};

}  // namespace terminal
