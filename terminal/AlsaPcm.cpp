/*
 * Plays 16-bit samples through an ALSA playback stream that never blocks its caller. open()
 * negotiates a format and hands the configured stream to an AlsaPcm, which owns it until
 * destruction; prepare() then comes before the first write() of a stretch, and stop() ends it.
 */
#include "terminal/AlsaPcm.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>

namespace terminal {

namespace {

extern "C" void swallowAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA's default handler prints to stderr, which would land on the terminal's screen; the handler
// is process-wide, so it is set once.
void silenceAlsaMessages() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(swallowAlsaMessage); });
}

struct HwParams {
    HwParams() { snd_pcm_hw_params_malloc(&params); }
    ~HwParams() { snd_pcm_hw_params_free(params); }
    snd_pcm_hw_params_t* params = nullptr;
};

struct SwParams {
    SwParams() { snd_pcm_sw_params_malloc(&params); }
    ~SwParams() { snd_pcm_sw_params_free(params); }
    snd_pcm_sw_params_t* params = nullptr;
};

}  // namespace

struct AlsaPcm::Handle {
    ~Handle() {
        if (pcm == nullptr) return;
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }
    snd_pcm_t* pcm = nullptr;
};

std::unique_ptr<AlsaPcm> AlsaPcm::open(const char* device) {
    silenceAlsaMessages();
    auto handle = std::make_unique<Handle>();
    if (snd_pcm_open(&handle->pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        // Keeps the destructor from closing a stream that was never opened.
        handle->pcm = nullptr;
        return nullptr;
    }
    snd_pcm_t* pcm = handle->pcm;
    HwParams hw;
    SwParams sw;
    if (hw.params == nullptr || sw.params == nullptr) return nullptr;
    unsigned rate = wantedRate;
    unsigned channels = 1;
    unsigned period = periodMicroseconds;
    unsigned buffer = bufferMicroseconds;
    snd_pcm_uframes_t periodFrames = 0;
    // Order matters: each hardware call narrows what the ones before it left, and the software
    // parameters need the hardware ones installed first. The `near` calls write back what the
    // device granted, so rate and channels may differ from those asked for. Playback starts by
    // itself once one period is queued.
    const bool configured =
        snd_pcm_hw_params_any(pcm, hw.params) >= 0 &&
        snd_pcm_hw_params_set_access(pcm, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
        snd_pcm_hw_params_set_format(pcm, hw.params, SND_PCM_FORMAT_S16) >= 0 &&
        snd_pcm_hw_params_set_channels_near(pcm, hw.params, &channels) >= 0 &&
        snd_pcm_hw_params_set_rate_near(pcm, hw.params, &rate, nullptr) >= 0 &&
        snd_pcm_hw_params_set_period_time_near(pcm, hw.params, &period, nullptr) >= 0 &&
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw.params, &buffer, nullptr) >= 0 &&
        snd_pcm_hw_params(pcm, hw.params) >= 0 &&
        snd_pcm_hw_params_get_period_size(hw.params, &periodFrames, nullptr) >= 0 &&
        snd_pcm_sw_params_current(pcm, sw.params) >= 0 &&
        snd_pcm_sw_params_set_start_threshold(pcm, sw.params, periodFrames) >= 0 &&
        snd_pcm_sw_params_set_avail_min(pcm, sw.params, periodFrames) >= 0 &&
        snd_pcm_sw_params(pcm, sw.params) >= 0;
    if (!configured || rate == 0 || channels == 0) return nullptr;
    return std::make_unique<AlsaPcm>(std::move(handle), rate, channels);
}

AlsaPcm::AlsaPcm(std::unique_ptr<Handle> handle, unsigned rate, unsigned channels)
    : handle_(std::move(handle)), rate_(rate), channels_(channels) {}

AlsaPcm::~AlsaPcm() = default;

bool AlsaPcm::prepare() {
    const snd_pcm_state_t state = snd_pcm_state(handle_->pcm);
    // A stream just configured is already prepared; after stop() it is not, and would refuse
    // writes.
    if (state == SND_PCM_STATE_PREPARED || state == SND_PCM_STATE_RUNNING) return true;
    return snd_pcm_prepare(handle_->pcm) >= 0;
}

bool AlsaPcm::write(std::span<const int16_t> samples) {
    frames_.clear();
    // Each mono sample is repeated for every channel: with two channels, 5 7 becomes 5 5 7 7.
    for (int16_t sample : samples) frames_.insert(frames_.end(), channels_, sample);
    std::size_t done = 0;
    bool recovered = false;
    while (done < samples.size()) {
        // `done` counts frames, not array elements, hence the multiplication; a short write
        // resumes at the first frame not taken.
        const snd_pcm_sframes_t written =
            snd_pcm_writei(handle_->pcm, frames_.data() + done * channels_, samples.size() - done);
        if (written >= 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written == -EAGAIN) return true;  // the buffer is full: the rest is dropped
        // An underrun or a suspend: once, start over; anything else is a failed device.
        if (recovered || snd_pcm_recover(handle_->pcm, static_cast<int>(written), 1) < 0) {
            return false;
        }
        recovered = true;
    }
    return true;
}

void AlsaPcm::stop() {
    // Discards whatever is still queued at once; the feeder calls this only after a tail of
    // silence, so no sound is cut.
    snd_pcm_drop(handle_->pcm);
}

}  // namespace terminal
