/*
 * Plays tones on the Windows sound device from a feeder thread. The sink's methods go through
 * post, which starts the thread at the first sound and records each change it takes in a schedule
 * shared under the feeder's mutex. The feeder renders that schedule into samples up to just before
 * the present and writes them with the mutex released, so a full device queue does not hold up the
 * program. Sounds that post does not take go to the fallback sink.
 */
#include "windows/WaveOutSink.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "sound/SquareWave.h"
#include "sound/ToneSchedule.h"

namespace windows {

namespace {

using namespace std::chrono_literals;
using Clock = sound::ToneSink::Clock;

// The feeder renders what the program asked for up to a little before now
// and hands it to the device a period at a time; the device's queue of
// buffers is the cushion that a late wake-up does not run dry.
constexpr Clock::duration margin = 2ms;
constexpr Clock::duration period = 10ms;
constexpr Clock::duration cushion = 30ms;
constexpr Clock::duration backlog = 100ms;
// Silence rendered after the last sound before the feeder goes idle: 30 + 2 * 10 = 50 ms.
constexpr Clock::duration tail = cushion + 2 * period;
constexpr std::size_t bufferCount = 16;
constexpr std::size_t bufferSamples = WaveOutSink::rate / 50;  // 20 ms each

// One waveOut stream of 16-bit mono samples, its buffers reused in turn.
class WaveOut {
  public:
    // Returns null when the event or the device cannot be had; the destructor then releases only
    // what was obtained, going by the null members.
    static std::unique_ptr<WaveOut> open() {
        auto out = std::unique_ptr<WaveOut>(new WaveOut);
        out->done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (out->done_ == nullptr) return nullptr;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = WaveOutSink::rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = WaveOutSink::rate * 2;
        if (waveOutOpen(&out->device_, WAVE_MAPPER, &format,
                        reinterpret_cast<DWORD_PTR>(out->done_), 0,
                        CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            out->device_ = nullptr;
            return nullptr;
        }
        return out;
    }

    ~WaveOut() {
        if (device_ != nullptr) {
            // Takes back the buffers still queued; a header cannot be unprepared, nor the device
            // closed, while one is playing.
            waveOutReset(device_);
            for (auto& header : headers_) {
                if ((header.dwFlags & WHDR_PREPARED) != 0)
                    waveOutUnprepareHeader(device_, &header, sizeof header);
            }
            waveOutClose(device_);
        }
        if (done_ != nullptr) CloseHandle(done_);
    }
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // Queues the samples; what finds no free buffer within a while is
    // dropped. False when the device has failed.
    bool write(std::span<const int16_t> samples) {
        while (!samples.empty()) {
            WAVEHDR& header = headers_[next_];
            if ((header.dwFlags & WHDR_PREPARED) != 0) {
                // The device still plays this buffer: the queue is full.
                for (int waits = 0; (header.dwFlags & WHDR_DONE) == 0; ++waits) {
                    // Ten waits of at most 20 ms bound the delay to about 200 ms a buffer. Giving
                    // up returns true, since a full queue is not a failed device.
                    if (waits == 10) return true;
                    WaitForSingleObject(done_, 20);
                }
                waveOutUnprepareHeader(device_, &header, sizeof header);
            }
            // 1323 samples, for example, go out as one buffer of 882 and one of 441.
            const std::size_t count = std::min(samples.size(), bufferSamples);
            std::memcpy(data_[next_].data(), samples.data(), count * sizeof(int16_t));
            header = WAVEHDR{};
            header.lpData = reinterpret_cast<LPSTR>(data_[next_].data());
            header.dwBufferLength = static_cast<DWORD>(count * sizeof(int16_t));
            if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR ||
                waveOutWrite(device_, &header, sizeof header) != MMSYSERR_NOERROR)
                return false;
            next_ = (next_ + 1) % bufferCount;
            samples = samples.subspan(count);
        }
        return true;
    }

    void stop() { waveOutReset(device_); }

  private:
    WaveOut() = default;

    HWAVEOUT device_ = nullptr;
    HANDLE done_ = nullptr;
    // The device works on headers and data in place, so neither may move or be freed while a
    // buffer is queued.
    std::array<WAVEHDR, bufferCount> headers_{};
    std::array<std::array<int16_t, bufferSamples>, bufferCount> data_{};
    std::size_t next_ = 0;
};

}  // namespace

// Held by both the sink and the thread through shared pointers. The state, the flags and the
// schedule are touched only under the mutex; wake signals the feeder, changed signals the sink.
struct WaveOutSink::Feeder {
    enum class State { opening, open, failed };

    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable changed;
    State state = State::opening;
    bool quit = false;
    bool finished = false;
    sound::ToneSchedule schedule;
};

void WaveOutSink::Feeder::run() {
    // Opened before the mutex is taken, so that a slow device cannot keep post from timing out.
    std::unique_ptr<WaveOut> device = WaveOut::open();
    std::unique_lock lock(mutex);
    state = device ? State::open : State::failed;
    changed.notify_all();
    std::optional<sound::SquareWave> wave;
    Clock::time_point lastSound;
    std::vector<int16_t> samples;
    while (device && !quit) {
        const auto now = Clock::now();
        if (!wave) {
            if (schedule.quiet()) {
                wake.wait(lock);
                continue;
            }
            auto origin = now - margin - cushion;
            if (!schedule.pending().empty()) {
                // A first change 60 ms old starts the wave at that moment; one 5 ms old starts it
                // 32 ms back, which gives the first write its 30 ms cushion; one 200 ms old is cut
                // to 132 ms back.
                origin = std::clamp(schedule.pending().front().at, origin - backlog, origin);
            }
            wave.emplace(rate, origin);
            lastSound = now;
        }
        const auto horizon = now - margin;
        const int64_t count = wave->sampleAt(horizon) - wave->sampleAt(wave->position());
        // A negative count would turn into a huge size.
        samples.resize(static_cast<std::size_t>(std::max<int64_t>(count, 0)));
        wave->render(schedule, samples);
        if (!schedule.quiet()) lastSound = horizon;
        const bool over = schedule.quiet() && horizon - lastSound >= tail;
        // The write may wait for a free buffer, and post needs the mutex meanwhile.
        lock.unlock();
        const bool ok = samples.empty() || device->write(samples);
        lock.lock();
        if (!ok) break;
        if (over) {
            // The next sound gets a fresh origin; one posted during the write is seen when the
            // loop tests the schedule again.
            wave.reset();
            continue;
        }
        wake.wait_until(lock, now + period);
    }
    // Reached with quit unset only after a failed write; post then turns to the fallback.
    if (device && !quit) state = State::failed;
    lock.unlock();
    // Closing can hang, so it happens without the mutex, and finished is set only afterwards.
    device.reset();
    lock.lock();
    finished = true;
    changed.notify_all();
}

WaveOutSink::WaveOutSink(sound::ToneSink& fallback)
    : feeder_(std::make_shared<Feeder>()), fallback_(fallback) {}

WaveOutSink::~WaveOutSink() {
    if (!thread_.joinable()) return;
    bool finished = false;
    {
        std::unique_lock lock(feeder_->mutex);
        feeder_->quit = true;
        feeder_->wake.notify_all();
        finished =
            feeder_->changed.wait_for(lock, closePatience, [&] { return feeder_->finished; });
    }
    // A device stuck in opening or closing is left to the feeder, which keeps
    // what it shares alive; the process ending ends it.
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

// Returns false when the change was not taken. With starts false, a device not yet started stays
// so, as silencing needs none.
template <typename Change>
bool WaveOutSink::post(bool starts, Change change) {
    if (failed_ || (!started_ && !starts)) return false;
    std::unique_lock lock(feeder_->mutex);
    if (!started_) {
        started_ = true;
        try {
            // The thread's own copy of the pointer keeps the feeder alive after a detach.
            thread_ = std::thread([feeder = feeder_] { feeder->run(); });
        } catch (const std::system_error&) {
            feeder_->state = Feeder::State::failed;
        }
        // The wait releases the mutex, which run needs to report its state.
        feeder_->changed.wait_for(lock, openPatience,
                                  [&] { return feeder_->state != Feeder::State::opening; });
    }
    if (feeder_->state == Feeder::State::failed) failed_ = true;
    // A device still opening is not marked failed, so a later call can be taken once it is open.
    if (feeder_->state != Feeder::State::open) return false;
    change(feeder_->schedule);
    feeder_->wake.notify_one();
    return true;
}

void WaveOutSink::speakerOn(double frequency, Clock::time_point at) {
    if (!post(true, [&](sound::ToneSchedule& s) { s.set(at, frequency); })) {
        fallback_.speakerOn(frequency, at);
    }
}

void WaveOutSink::speakerOff(Clock::time_point at) {
    post(false, [&](sound::ToneSchedule& s) { s.set(at, 0); });
    // Passed on even when post took the change, because the fallback may have begun the sound
    // while the device was opening.
    fallback_.speakerOff(at);
}

void WaveOutSink::tone(double frequency, Clock::duration length, Clock::time_point start,
                       bool startsRun) {
    if (!post(length > Clock::duration::zero(),
              [&](sound::ToneSchedule& s) { s.tone(frequency, start, length); })) {
        fallback_.tone(frequency, length, start, startsRun);
    }
}

void WaveOutSink::silence(Clock::time_point at) {
    post(false, [&](sound::ToneSchedule& s) { s.silence(at); });
    fallback_.silence(at);
}

}  // namespace windows
