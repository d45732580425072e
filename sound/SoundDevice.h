#pragma once
#include <cstdint>
#include <span>

namespace sound {

// One open playback stream of 16-bit mono samples, as a platform's sound
// device gives it to DeviceSink's feeder; only the feeder's thread calls it.
class SoundDevice {
  public:
    virtual ~SoundDevice() = default;
    // Samples a second.
    virtual unsigned rate() const = 0;
    // Ready for a new stretch of sound; false when the device has failed.
    virtual bool prepare() = 0;
    // Queues samples to play; false when the device has failed.
    virtual bool write(std::span<const int16_t> samples) = 0;
    // The stretch is over: what the device still holds is played out or dropped.
    virtual void stop() = 0;
};

}  // namespace sound
