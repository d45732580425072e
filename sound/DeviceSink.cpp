#include "sound/DeviceSink.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "sound/SquareWave.h"
#include "sound/ToneSchedule.h"

namespace sound {

namespace {

using namespace std::chrono_literals;

// The feeder renders what the program asked for up to a little before now
// (so that every change that affects a sample, the ramp before a stop
// included, is known when the sample is made), and keeps the cushion queued
// ahead of the device. A sound thus starts about margin + cushion after it
// was asked for.
constexpr ToneSink::Clock::duration margin = 2ms;
// How far back the first sound may start, for the device's opening.
constexpr ToneSink::Clock::duration backlog = 100ms;

}  // namespace

struct DeviceSink::Feeder {
    enum class State { opening, open, failed };

    Feeder(Opener opener, Timing times) : open(std::move(opener)), timing(times) {}
    void run();

    const Opener open;
    const Timing timing;
    std::mutex mutex;
    std::condition_variable wake;     // to the feeder: a change, or quit
    std::condition_variable changed;  // from the feeder: opened, failed or finished
    State state = State::opening;
    bool quit = false;
    bool finished = false;
    ToneSchedule schedule;
};

void DeviceSink::Feeder::run() {
    std::unique_ptr<SoundDevice> device = open();
    // After the last sound the device plays out what is queued before it stops.
    const Clock::duration tail = timing.cushion + 2 * timing.period;
    std::unique_lock lock(mutex);
    state = device ? State::open : State::failed;
    changed.notify_all();
    std::optional<SquareWave> wave;  // while a stretch of sound plays
    Clock::time_point lastSound;
    std::vector<int16_t> samples;
    while (device && !quit) {
        const auto now = Clock::now();
        if (!wave) {
            if (schedule.quiet()) {
                wake.wait(lock);
                continue;
            }
            // A sound asked for while the device was opening starts in full;
            // older changes all take effect at the first sample.
            auto origin = now - margin - timing.cushion;
            if (!schedule.pending().empty()) {
                origin = std::clamp(schedule.pending().front().at, origin - backlog, origin);
            }
            wave.emplace(device->rate(), origin);
            lastSound = now;
            lock.unlock();
            const bool ready = device->prepare();
            lock.lock();
            if (!ready) break;
        }
        const auto horizon = now - margin;
        const int64_t count = wave->sampleAt(horizon) - wave->sampleAt(wave->position());
        samples.resize(static_cast<std::size_t>(std::max<int64_t>(count, 0)));
        wave->render(schedule, samples);
        if (!schedule.quiet()) lastSound = horizon;
        const bool over = schedule.quiet() && horizon - lastSound >= tail;
        lock.unlock();
        const bool ok = samples.empty() || device->write(samples);
        if (ok && over) device->stop();
        lock.lock();
        if (!ok) break;
        if (over) {
            wave.reset();
            continue;
        }
        wake.wait_until(lock, now + timing.period);
    }
    if (device && !quit) state = State::failed;  // the device failed while playing
    lock.unlock();
    device.reset();
    lock.lock();
    finished = true;
    changed.notify_all();
}

DeviceSink::DeviceSink(Opener open, Timing timing, ToneSink& fallback)
    : feeder_(std::make_shared<Feeder>(std::move(open), timing)), fallback_(fallback) {}

DeviceSink::~DeviceSink() {
    if (!thread_.joinable()) return;
    bool finished = false;
    {
        std::unique_lock lock(feeder_->mutex);
        feeder_->quit = true;
        feeder_->wake.notify_all();
        finished = feeder_->changed.wait_for(lock, feeder_->timing.closePatience,
                                             [&] { return feeder_->finished; });
    }
    // A device stuck in opening or closing is left to the feeder, which
    // keeps what it shares alive; the process ending ends it.
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

std::thread DeviceSink::startFeeder(std::function<void()> run) {
    return std::thread(std::move(run));
}

template <typename Change>
bool DeviceSink::post(bool starts, Change change) {
    if (failed_ || (!started_ && !starts)) return false;
    std::unique_lock lock(feeder_->mutex);
    if (!started_) {
        started_ = true;
        try {
            thread_ = startFeeder([feeder = feeder_] { feeder->run(); });
        } catch (const std::system_error&) {
            feeder_->state = Feeder::State::failed;
        }
        feeder_->changed.wait_for(lock, feeder_->timing.openPatience,
                                  [&] { return feeder_->state != Feeder::State::opening; });
    }
    if (feeder_->state == Feeder::State::failed) failed_ = true;
    if (feeder_->state != Feeder::State::open) return false;
    change(feeder_->schedule);
    feeder_->wake.notify_one();
    return true;
}

void DeviceSink::speakerOn(double frequency, Clock::time_point at) {
    if (!post(true, [&](ToneSchedule& s) { s.set(at, frequency); })) {
        fallback_.speakerOn(frequency, at);
    }
}

void DeviceSink::speakerOff(Clock::time_point at) {
    post(false, [&](ToneSchedule& s) { s.set(at, 0); });
    fallback_.speakerOff(at);
}

void DeviceSink::tone(double frequency, Clock::duration length, Clock::time_point start,
                      bool startsRun) {
    if (!post(length > Clock::duration::zero(),
              [&](ToneSchedule& s) { s.tone(frequency, start, length); })) {
        fallback_.tone(frequency, length, start, startsRun);
    }
}

void DeviceSink::silence(Clock::time_point at) {
    post(false, [&](ToneSchedule& s) { s.silence(at); });
    fallback_.silence(at);
}

}  // namespace sound
