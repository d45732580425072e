/*
 * Picks the sink that plays tones: the sound card with the bell as fallback, a silent sink, or the
 * bell alone.
 */
#include "terminal/SoundChoice.h"

#include <cstdlib>

#include "sound/SilentSink.h"
#include "terminal/SoundCardSink.h"

namespace terminal {

namespace {

// The default device: the sound server where there is one, or the card.
constexpr const char* soundDevice = "default";

// Passes everything on to a sink it does not own.
class SinkReference : public sound::ToneSink {
  public:
    explicit SinkReference(sound::ToneSink& sink) : sink_(sink) {}
    void speakerOn(double frequency, Clock::time_point at) override {
        sink_.speakerOn(frequency, at);
    }
    void speakerOff(Clock::time_point at) override { sink_.speakerOff(at); }
    void tone(double frequency, Clock::duration length, Clock::time_point start,
              bool startsRun) override {
        sink_.tone(frequency, length, start, startsRun);
    }
    void silence(Clock::time_point at) override { sink_.silence(at); }

  private:
    sound::ToneSink& sink_;
};

bool set(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value != nullptr && *value != '\0';
}

}  // namespace

bool remoteSession() {
    return set("SSH_CONNECTION") || set("SSH_TTY");
}

std::unique_ptr<sound::ToneSink> toneSinkFor(SoundChoice choice, sound::ToneSink& bell) {
    switch (choice) {
        case SoundChoice::automatic:
            // Only the automatic choice asks about SSH: it takes the bell there and the sound card
            // elsewhere. An explicit speaker choice gets the card even in a remote session.
            if (remoteSession()) break;
            [[fallthrough]];
        case SoundChoice::speaker:
            return std::make_unique<SoundCardSink>(soundDevice, bell);
        case SoundChoice::off:
            return std::make_unique<sound::SilentSink>();
        case SoundChoice::bell:
            break;
    }
    // The caller owns only this wrapper, which holds a reference, so the bell must outlive it.
    return std::make_unique<SinkReference>(bell);
}

}  // namespace terminal
