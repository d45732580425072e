// The terminal PC in a pseudo-terminal: a paste into a full field, and what
// an idle editor costs after a sound on the sound card.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "PtyChild.h"
#include "fieldedit/FieldEditor.h"
#include "screen/DirectVideo.h"
#include "terminal/TerminalPc.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void show(terminal::TerminalPc& pc, const std::string& text) {
    int column = 0;
    for (char ch : text) pc.video().setCell(0, 0, column++, static_cast<uint8_t>(ch), 0x07);
    pc.pause(1);
}

// The name field's editor on a 22-cell field, until Enter.
void editAField() {
    auto pc = terminal::TerminalPc::openControllingTerminal(terminal::SoundChoice::bell);
    screen::DirectVideo video(pc->video());
    fieldedit::FieldEditor editor(*pc, video);
    std::string source(22, ' ');
    std::string result(22, ' ');
    int16_t attribute = 0x71, overwriteCursor = 0x0607, insertCursor = 0x0407, fill = ' ';
    int16_t row = 5, column = 25, page = 0, cursorKeysExit = 0, ctrlKeysExit = 0,
            acceptControlChars = 0, exitShift = 0, exitScan = 0, exitChar = 0, status = 1;
    video.VideoWrite(source, page, row, column, attribute);
    show(*pc, "READY");
    editor(source, attribute, overwriteCursor, insertCursor, fill, row, column, page,
           cursorKeysExit, ctrlKeysExit, acceptControlChars, exitShift, exitScan, exitChar, result,
           status);
    show(*pc, "DONE:" + result);
}

// 10,000 characters pasted into a 22-cell field: all but 22 refused, each with
// the two-tone beep; from the paste to the field editor's return.
void PasteIntoAFullField(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += static_cast<char>('a' + i % 26);
    long bells = 0;
    for (auto _ : state) {
        bench::PtyChild child(editAField);
        if (!child.waitFor("READY", 10s)) state.SkipWithError("the child did not start");
        const auto start = Clock::now();
        child.paste(text + "\r");
        if (!child.waitFor("DONE:" + text.substr(0, 22), 60s)) state.SkipWithError("no result");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        bells = std::count(child.output().begin(), child.output().end(), '\a');
    }
    state.counters["bells"] = static_cast<double>(bells);
}
BENCHMARK(PasteIntoAFullField)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// CPU time (ns) and context switches of every thread of a process so far.
struct ProcessUse {
    double cpuNanoseconds = 0;
    double switches = 0;
    int threads = 0;
};

ProcessUse useOf(pid_t pid) {
    ProcessUse use;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return use;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + entry->d_name;
        ++use.threads;
        std::ifstream schedstat(task + "/schedstat");
        double onCpu = 0;
        schedstat >> onCpu;
        use.cpuNanoseconds += onCpu;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") == std::string::npos) continue;
            use.switches += std::stod(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return use;
}

// The correction chirp on the sound card (ALSA's file plugin over a null
// device), then the editor idle, waiting for a key: CPU time and wake-ups of
// all its threads per second of idling.
void IdleAfterAChirp(benchmark::State& state) {
    char dirTemplate[] = "/tmp/hofedit-bench-alsa-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) std::abort();
    const std::string config = std::string(dirTemplate) + "/asound.conf";
    std::ofstream(config) << "pcm.!default { type file slave.pcm { type null } file \""
                          << dirTemplate << "/sound.wav\" format wav }\n";
    double cpuPerSecond = 0;
    double wakeupsPerSecond = 0;
    int threads = 0;
    for (auto _ : state) {
        bench::PtyChild child([&] {
            setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
            auto pc = terminal::TerminalPc::openControllingTerminal(terminal::SoundChoice::speaker);
            for (int i = 0; i <= 10; ++i) pc->queueTone(1000 + 100 * i, 0.27 * 1000 / 18.2);
            show(*pc, "CHIRPED");
            pc->readKey(true);
        });
        if (!child.waitFor("CHIRPED", 10s)) state.SkipWithError("the child did not start");
        std::this_thread::sleep_for(500ms);  // the chirp plays out and the device stops
        const ProcessUse before = useOf(child.pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(2s);
        const ProcessUse after = useOf(child.pid());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        cpuPerSecond = (after.cpuNanoseconds - before.cpuNanoseconds) / 1000 / seconds;
        wakeupsPerSecond = (after.switches - before.switches) / seconds;
        threads = after.threads;  // the feeder's included
    }
    state.counters["cpu_us_per_s"] = cpuPerSecond;
    state.counters["wakeups_per_s"] = wakeupsPerSecond;
    state.counters["threads"] = threads;
    std::remove((std::string(dirTemplate) + "/sound.wav").c_str());
    std::remove(config.c_str());
    rmdir(dirTemplate);
}
BENCHMARK(IdleAfterAChirp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
