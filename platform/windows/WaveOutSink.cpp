#include "windows/WaveOutSink.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace windows {

namespace {

using namespace std::chrono_literals;

// The feeder hands the device its sound a period at a time; the device's
// queue of buffers holds the cushion.
constexpr sound::DeviceSink::Timing timing{10ms, 30ms, WaveOutSink::openPatience,
                                           WaveOutSink::closePatience};
constexpr std::size_t bufferCount = 16;
constexpr std::size_t bufferSamples = WaveOutSink::rate / 50;  // 20 ms each

// One waveOut stream of 16-bit mono samples, its buffers reused in turn.
class WaveOut final : public sound::SoundDevice {
  public:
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

    ~WaveOut() override {
        if (device_ != nullptr) {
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

    unsigned rate() const override { return WaveOutSink::rate; }
    bool prepare() override { return true; }

    // What finds no free buffer within a while is dropped.
    bool write(std::span<const int16_t> samples) override {
        while (!samples.empty()) {
            WAVEHDR& header = headers_[next_];
            if ((header.dwFlags & WHDR_PREPARED) != 0) {
                // The device still plays this buffer: the queue is full.
                for (int waits = 0; (header.dwFlags & WHDR_DONE) == 0; ++waits) {
                    if (waits == 10) return true;
                    WaitForSingleObject(done_, 20);
                }
                waveOutUnprepareHeader(device_, &header, sizeof header);
            }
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

    // The queued buffers play out on their own.
    void stop() override {}

  private:
    WaveOut() = default;

    HWAVEOUT device_ = nullptr;
    HANDLE done_ = nullptr;
    std::array<WAVEHDR, bufferCount> headers_{};
    std::array<std::array<int16_t, bufferSamples>, bufferCount> data_{};
    std::size_t next_ = 0;
};

}  // namespace

WaveOutSink::WaveOutSink(sound::ToneSink& fallback)
    : DeviceSink([]() -> std::unique_ptr<sound::SoundDevice> { return WaveOut::open(); }, timing,
                 fallback) {}

}  // namespace windows
