#include "terminal/SoundCardSink.h"

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "sound/SquareWave.h"
#include "sound/ToneSchedule.h"
#include "terminal/AlsaPcm.h"

namespace terminal {

namespace {

using namespace std::chrono_literals;
using Clock = sound::ToneSink::Clock;

// The feeder renders what the program asked for up to a little before now
// (so that every change that affects a sample, the ramp before a stop
// included, is known when the sample is made), and keeps a cushion of sound
// queued ahead of the device so that a late wake-up does not run it dry.
// A sound thus starts about margin + cushion after it was asked for.
constexpr Clock::duration margin = 2ms;
constexpr Clock::duration cushion = 10ms;
constexpr Clock::duration period = std::chrono::microseconds(AlsaPcm::periodMicroseconds);
// How far back the first sound may start, for the device's opening.
constexpr Clock::duration backlog = 100ms;
// After the last sound the device plays out what is queued before it stops.
constexpr Clock::duration tail = cushion + 2 * period;

}  // namespace

struct SoundCardSink::Feeder {
    enum class State { opening, open, failed };

    explicit Feeder(std::string name) : device(std::move(name)) {}
    void run();

    const std::string device;
    std::mutex mutex;
    std::condition_variable wake;     // to the feeder: a change, or quit
    std::condition_variable changed;  // from the feeder: opened, failed or finished
    State state = State::opening;
    bool quit = false;
    bool finished = false;
    sound::ToneSchedule schedule;
};

void SoundCardSink::Feeder::run() {
    std::unique_ptr<AlsaPcm> pcm = AlsaPcm::open(device.c_str());
    std::unique_lock lock(mutex);
    state = pcm ? State::open : State::failed;
    changed.notify_all();
    std::optional<sound::SquareWave> wave;  // while a stretch of sound plays
    Clock::time_point lastSound;
    std::vector<int16_t> samples;
    while (pcm && !quit) {
        const auto now = Clock::now();
        if (!wave) {
            if (schedule.quiet()) {
                wake.wait(lock);
                continue;
            }
            // A sound asked for while the device was opening starts in full;
            // older changes all take effect at the first sample.
            auto origin = now - margin - cushion;
            if (!schedule.pending().empty()) {
                origin = std::clamp(schedule.pending().front().at, origin - backlog, origin);
            }
            wave.emplace(pcm->rate(), origin);
            lastSound = now;
            lock.unlock();
            const bool ready = pcm->prepare();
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
        bool ok = samples.empty() || pcm->write(samples);
        if (ok && over) pcm->stop();
        lock.lock();
        if (!ok) break;
        if (over) {
            wave.reset();
            continue;
        }
        wake.wait_until(lock, now + period);
    }
    if (pcm && !quit) state = State::failed;  // the device failed while playing
    lock.unlock();
    pcm.reset();
    lock.lock();
    finished = true;
    changed.notify_all();
}

SoundCardSink::SoundCardSink(std::string device, sound::ToneSink& fallback)
    : feeder_(std::make_shared<Feeder>(std::move(device))), fallback_(fallback) {}

SoundCardSink::~SoundCardSink() {
    if (!thread_.joinable()) return;
    bool finished = false;
    {
        std::unique_lock lock(feeder_->mutex);
        feeder_->quit = true;
        feeder_->wake.notify_all();
        finished =
            feeder_->changed.wait_for(lock, closePatience, [&] { return feeder_->finished; });
    }
    // A device stuck in opening or closing is left to the feeder, which
    // keeps what it shares alive; the process ending ends it.
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

template <typename Change>
bool SoundCardSink::post(bool starts, Change change) {
    if (failed_ || (!started_ && !starts)) return false;
    std::unique_lock lock(feeder_->mutex);
    if (!started_) {
        started_ = true;
        // The feeder takes no signals: they are the program's to handle.
        sigset_t all;
        sigset_t old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            thread_ = std::thread([feeder = feeder_] { feeder->run(); });
        } catch (const std::system_error&) {
            feeder_->state = Feeder::State::failed;
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        feeder_->changed.wait_for(lock, openPatience,
                                  [&] { return feeder_->state != Feeder::State::opening; });
    }
    if (feeder_->state == Feeder::State::failed) failed_ = true;
    if (feeder_->state != Feeder::State::open) return false;
    change(feeder_->schedule);
    feeder_->wake.notify_one();
    return true;
}

void SoundCardSink::speakerOn(double frequency, Clock::time_point at) {
    if (!post(true, [&](sound::ToneSchedule& s) { s.set(at, frequency); })) {
        fallback_.speakerOn(frequency, at);
    }
}

void SoundCardSink::speakerOff(Clock::time_point at) {
    post(false, [&](sound::ToneSchedule& s) { s.set(at, 0); });
    fallback_.speakerOff(at);
}

void SoundCardSink::tone(double frequency, Clock::duration length, Clock::time_point start,
                         bool startsRun) {
    if (!post(length > Clock::duration::zero(),
              [&](sound::ToneSchedule& s) { s.tone(frequency, start, length); })) {
        fallback_.tone(frequency, length, start, startsRun);
    }
}

void SoundCardSink::silence(Clock::time_point at) {
    post(false, [&](sound::ToneSchedule& s) { s.silence(at); });
    fallback_.silence(at);
}

}  // namespace terminal
