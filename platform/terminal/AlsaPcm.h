#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sound/SoundDevice.h"

namespace terminal {

// One playback stream on an ALSA device: 16-bit samples of one channel
// (copied to each channel the device has), small periods so that a sound
// starts within a few milliseconds, and a start threshold of one period so
// that a short tone is not held back. Nothing from the library reaches
// standard error: its error handler swallows every message.
class AlsaPcm final : public sound::SoundDevice {
  public:
    static constexpr unsigned wantedRate = 48000;
    static constexpr unsigned periodMicroseconds = 5000;
    static constexpr unsigned bufferMicroseconds = 40000;

    // Opens the device without waiting for it to become free; none when it
    // cannot be opened or set up. May still take long inside a plugin (a
    // file, a sound server): the caller does not wait on it.
    static std::unique_ptr<AlsaPcm> open(const char* device);

    struct Handle;  // the library's stream, for open() alone to make
    AlsaPcm(std::unique_ptr<Handle> handle, unsigned rate, unsigned channels);
    ~AlsaPcm() override;
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    unsigned rate() const override { return rate_; }
    bool prepare() override;
    // What does not fit into the buffer is dropped.
    bool write(std::span<const int16_t> samples) override;
    // Drops what is queued and stops.
    void stop() override;

  private:
    std::unique_ptr<Handle> handle_;
    unsigned rate_;
    unsigned channels_;
    std::vector<int16_t> frames_;  // the samples, one per channel
};

}  // namespace terminal
