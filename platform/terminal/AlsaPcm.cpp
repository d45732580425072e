/*
 * Plays one-channel 16-bit samples on an ALSA device, with the library looked up at run time.
 * open() takes the function table from alsa(), opens a non-blocking stream, negotiates its setup
 * and hands it to an AlsaPcm inside a Handle, which closes it on destruction. From then on write()
 * queues samples and stop() discards them; after a stop(), prepare() has to run before the next
 * write().
 */
#include "terminal/AlsaPcm.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cerrno>

namespace terminal {

namespace {

// Keeps the variadic signature of ALSA's error handler type, since its address goes to
// snd_lib_error_set_handler.
extern "C" void swallowAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library, loaded when the first sound is due (on the feeder's
// thread), so that starting costs nothing for it and a machine without it
// still runs the editor, with the bell. The prototypes are the header's.
struct Alsa {
    // clang-format off
#define HOFEDIT_ALSA_FUNCTIONS(X)                                                          \
    X(snd_lib_error_set_handler)                                                           \
    X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_drop) X(snd_pcm_prepare) X(snd_pcm_state)    \
    X(snd_pcm_writei) X(snd_pcm_recover)                                                   \
    X(snd_pcm_hw_params_malloc) X(snd_pcm_hw_params_free) X(snd_pcm_hw_params_any)          \
    X(snd_pcm_hw_params_set_access) X(snd_pcm_hw_params_set_format)                        \
    X(snd_pcm_hw_params_set_channels_near) X(snd_pcm_hw_params_set_rate_near)               \
    X(snd_pcm_hw_params_set_period_time_near) X(snd_pcm_hw_params_set_buffer_time_near)     \
    X(snd_pcm_hw_params) X(snd_pcm_hw_params_get_period_size)                              \
    X(snd_pcm_sw_params_malloc) X(snd_pcm_sw_params_free) X(snd_pcm_sw_params_current)      \
    X(snd_pcm_sw_params_set_start_threshold) X(snd_pcm_sw_params_set_avail_min)             \
    X(snd_pcm_sw_params)
    // clang-format on
#define HOFEDIT_ALSA_POINTER(name) decltype(&::name) name = nullptr;
    // One pointer per listed function, null until alsa() fills it. The same list drives the
    // lookup, so a function added to it is both declared and required.
    HOFEDIT_ALSA_FUNCTIONS(HOFEDIT_ALSA_POINTER)
#undef HOFEDIT_ALSA_POINTER
};

// The library with every function found, its messages swallowed; none
// where it is missing or lacks one. Loaded once; never unloaded.
const Alsa* alsa() {
    // The initialiser runs once even when several threads arrive together. A null result is kept
    // too, so a failed load is not tried again.
    static const Alsa* const loaded = []() -> const Alsa* {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        // Static because the returned pointer outlives the lambda.
        static Alsa functions;
        bool complete = true;
#define HOFEDIT_ALSA_FIND(name)                                                         \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
    complete = complete && functions.name != nullptr;
        HOFEDIT_ALSA_FUNCTIONS(HOFEDIT_ALSA_FIND)
#undef HOFEDIT_ALSA_FIND
        if (!complete) return nullptr;
        functions.snd_lib_error_set_handler(swallowAlsaMessage);
        return &functions;
    }();
    return loaded;
}
#undef HOFEDIT_ALSA_FUNCTIONS

// Owns the hardware parameter block while open() runs, so that its early returns free it too.
// params stays null when the allocation fails, which open() checks.
struct HwParams {
    explicit HwParams(const Alsa& alsa) : alsa(alsa) { alsa.snd_pcm_hw_params_malloc(&params); }
    ~HwParams() { alsa.snd_pcm_hw_params_free(params); }
    const Alsa& alsa;
    snd_pcm_hw_params_t* params = nullptr;
};

struct SwParams {
    explicit SwParams(const Alsa& alsa) : alsa(alsa) { alsa.snd_pcm_sw_params_malloc(&params); }
    ~SwParams() { alsa.snd_pcm_sw_params_free(params); }
    const Alsa& alsa;
    snd_pcm_sw_params_t* params = nullptr;
};

}  // namespace

struct AlsaPcm::Handle {
    explicit Handle(const Alsa& alsa) : alsa(alsa) {}
    ~Handle() {
        if (pcm == nullptr) return;
        alsa.snd_pcm_drop(pcm);
        alsa.snd_pcm_close(pcm);
    }
    const Alsa& alsa;
    snd_pcm_t* pcm = nullptr;
};

std::unique_ptr<AlsaPcm> AlsaPcm::open(const char* device) {
    const Alsa* library = alsa();
    if (library == nullptr) return nullptr;
    const Alsa& a = *library;
    auto handle = std::make_unique<Handle>(a);
    if (a.snd_pcm_open(&handle->pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        // Null tells ~Handle that there is no stream to drop or close.
        handle->pcm = nullptr;
        return nullptr;
    }
    snd_pcm_t* pcm = handle->pcm;
    HwParams hw(a);
    SwParams sw(a);
    if (hw.params == nullptr || sw.params == nullptr) return nullptr;
    // The _near calls overwrite these requests with what the device grants, so the constructor
    // gets the real rate and channel count. If all is granted as asked, a period is 48000 * 0.005
    // = 240 frames and the buffer 1920, eight periods.
    unsigned rate = wantedRate;
    unsigned channels = 1;
    unsigned period = periodMicroseconds;
    unsigned buffer = bufferMicroseconds;
    snd_pcm_uframes_t periodFrames = 0;
    // The order matters: the set calls narrow the configurations that snd_pcm_hw_params_any filled
    // in, snd_pcm_hw_params installs the result, and only then is the period size read, on which
    // both software settings rest. The chain stops at the first failure.
    const bool configured =
        a.snd_pcm_hw_params_any(pcm, hw.params) >= 0 &&
        a.snd_pcm_hw_params_set_access(pcm, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
        a.snd_pcm_hw_params_set_format(pcm, hw.params, SND_PCM_FORMAT_S16) >= 0 &&
        a.snd_pcm_hw_params_set_channels_near(pcm, hw.params, &channels) >= 0 &&
        a.snd_pcm_hw_params_set_rate_near(pcm, hw.params, &rate, nullptr) >= 0 &&
        a.snd_pcm_hw_params_set_period_time_near(pcm, hw.params, &period, nullptr) >= 0 &&
        a.snd_pcm_hw_params_set_buffer_time_near(pcm, hw.params, &buffer, nullptr) >= 0 &&
        a.snd_pcm_hw_params(pcm, hw.params) >= 0 &&
        a.snd_pcm_hw_params_get_period_size(hw.params, &periodFrames, nullptr) >= 0 &&
        a.snd_pcm_sw_params_current(pcm, sw.params) >= 0 &&
        a.snd_pcm_sw_params_set_start_threshold(pcm, sw.params, periodFrames) >= 0 &&
        a.snd_pcm_sw_params_set_avail_min(pcm, sw.params, periodFrames) >= 0 &&
        a.snd_pcm_sw_params(pcm, sw.params) >= 0;
    if (!configured || rate == 0 || channels == 0) return nullptr;
    return std::make_unique<AlsaPcm>(std::move(handle), rate, channels);
}

AlsaPcm::AlsaPcm(std::unique_ptr<Handle> handle, unsigned rate, unsigned channels)
    : handle_(std::move(handle)), rate_(rate), channels_(channels) {}

AlsaPcm::~AlsaPcm() = default;

// A stopped or underrun stream is in neither state and must be prepared before it takes samples
// again. A running one is left alone, so its queued sound plays on.
bool AlsaPcm::prepare() {
    const snd_pcm_state_t state = handle_->alsa.snd_pcm_state(handle_->pcm);
    if (state == SND_PCM_STATE_PREPARED || state == SND_PCM_STATE_RUNNING) return true;
    return handle_->alsa.snd_pcm_prepare(handle_->pcm) >= 0;
}

bool AlsaPcm::write(std::span<const int16_t> samples) {
    frames_.clear();
    // With two channels, samples 5, 7 become 5, 5, 7, 7. ALSA counts in frames, one per sample
    // here, so after one frame is written the next write starts at index 1 * 2.
    for (int16_t sample : samples) frames_.insert(frames_.end(), channels_, sample);
    std::size_t done = 0;
    bool recovered = false;
    while (done < samples.size()) {
        const snd_pcm_sframes_t written = handle_->alsa.snd_pcm_writei(
            handle_->pcm, frames_.data() + done * channels_, samples.size() - done);
        if (written >= 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written == -EAGAIN) return true;  // the buffer is full: the rest is dropped
        // An underrun or a suspend: once, start over; anything else is a failed device.
        if (recovered ||
            handle_->alsa.snd_pcm_recover(handle_->pcm, static_cast<int>(written), 1) < 0) {
            return false;
        }
        // One recovery is allowed per call. The loop retries from the same `done`, so frames
        // already accepted are not sent twice.
        recovered = true;
    }
    return true;
}

void AlsaPcm::stop() {
    handle_->alsa.snd_pcm_drop(handle_->pcm);
}

}  // namespace terminal
