#pragma once
#include "sound/DeviceSink.h"

namespace windows {

// Real tones through the Windows sound device (waveOut), fed by
// sound::DeviceSink. Where the device cannot open (none, or none that takes
// 16-bit mono), is slow to, or fails later, the fallback sounds instead.
class WaveOutSink final : public sound::DeviceSink {
  public:
    static constexpr unsigned rate = 44100;
    // How long the first sound waits for the device to open before the
    // fallback takes it, and how long ending waits for the feeder.
    static constexpr std::chrono::milliseconds openPatience{100};
    static constexpr std::chrono::milliseconds closePatience{100};

    explicit WaveOutSink(sound::ToneSink& fallback);
};

}  // namespace windows
