// The work of one key: instructions (callgrind, by difference of N and 2N
// keys of the editor drawing each screen with the renderer) and system calls
// (strace on the built program in a pseudo-terminal, by the same difference).
// Not timed: the counters are the result.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "PtyChild.h"
#include "SampleDirectory.h"

namespace {

using namespace std::chrono_literals;

// What callgrind counted for a run of the key-cost program; -1 without valgrind.
double instructionsFor(const std::string& kind, int keys) {
    const std::string command = "valgrind --tool=callgrind --callgrind-out-file=/dev/null " +
                                std::string(HOFEDIT_KEYCOST) + " " + kind + " " +
                                std::to_string(keys) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    double collected = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const char* at = std::strstr(line, "Collected :");
        if (at != nullptr) collected = std::strtod(at + 11, nullptr);
    }
    pclose(pipe);
    return collected;
}

void InstructionsPerKey(benchmark::State& state, const std::string& kind) {
    constexpr int keys = 200;
    double perKey = 0;
    for (auto _ : state) {
        const double once = instructionsFor(kind, keys);
        const double twice = instructionsFor(kind, 2 * keys);
        if (once < 0 || twice < 0) {
            state.SkipWithError(
                "valgrind is missing (Debian's valgrind; scripts/install-deps.sh installs it)");
            return;
        }
        perKey = (twice - once) / keys;
    }
    state.counters["instructions"] = perKey;
}

// The built program under strace in a pseudo-terminal: the browse screen, the
// edit form, `keys` typed characters (Home now and then: the name field holds
// 22), then out. The system calls strace counted; -1 without strace.
double systemCallsFor(int keys) {
    bench::SampleDirectory dir;
    const std::string counts = dir.path() + "/strace.txt";
    bench::PtyChild child([&] {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execlp("strace", "strace", "-f", "-c", "-o", counts.c_str(), HOFEDIT_BINARY,
               static_cast<char*>(nullptr));
        _exit(127);
    });
    if (!child.waitFor("Hall of Fame", 20s)) return -1;
    child.paste("e");
    if (!child.waitFor("F1", 10s)) return -1;
    for (int i = 0; i < keys; ++i) {
        const std::size_t before = child.output().size();
        child.paste(i % 21 == 20 ? "\x1BOH" : "a");
        if (!child.waitForMore(before, 10s)) return -1;
    }
    child.paste("\x1B");
    std::this_thread::sleep_for(300ms);
    child.paste("\x1B");
    if (child.wait() != 0) return -1;
    std::ifstream file(counts);
    std::string line;
    double total = -1;
    while (std::getline(file, line)) {
        if (line.find(" total") == std::string::npos) continue;
        std::istringstream fields(line);
        double percent = 0, seconds = 0, usecs = 0;
        fields >> percent >> seconds >> usecs >> total;
    }
    return total;
}

void SystemCallsPerKey(benchmark::State& state) {
    constexpr int keys = 60;
    double perKey = 0;
    for (auto _ : state) {
        const double once = systemCallsFor(keys);
        const double twice = systemCallsFor(2 * keys);
        if (once < 0 || twice < 0) {
            state.SkipWithError(
                "strace is missing (Debian's strace; scripts/install-deps.sh installs it) or the "
                "program did not run");
            return;
        }
        perKey = (twice - once) / keys;
    }
    state.counters["system_calls"] = perKey;
}

const bool registered = [] {
    for (const char* kind : {"typed", "space", "down"}) {
        benchmark::RegisterBenchmark(
            (std::string("InstructionsPerKey/") + kind).c_str(),
            [kind](benchmark::State& state) { InstructionsPerKey(state, kind); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("SystemCallsPerKey/typed", SystemCallsPerKey)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
