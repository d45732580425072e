// What a frame costs: bytes sent to the terminal and time to build them.
#include <benchmark/benchmark.h>

#include "SampleDirectory.h"
#include "pc/ScriptedPc.h"
#include "terminal/ScreenRenderer.h"

namespace {

// The browse screen of the bundled sample, as the program draws it.
const pc::TextVideo& browseScreen() {
    static const pc::TextVideo video = bench::browseScreenVideo();
    return video;
}

void FullFrame(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        terminal::ScreenRenderer renderer;
        const std::string frame = renderer.frame(browseScreen());
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(FullFrame);

// One typed character in the name field: one changed cell and the cursor.
void FrameAfterOneKey(benchmark::State& state) {
    terminal::ScreenRenderer renderer;
    pc::TextVideo video = browseScreen();
    renderer.frame(video);
    std::size_t bytes = 0;
    uint8_t ch = 'A';
    for (auto _ : state) {
        video.setCell(0, 4, 24, ch, 0x71);
        video.cursor[0] = {4, 25};
        ch = ch == 'Z' ? 'A' : static_cast<uint8_t>(ch + 1);
        const std::string frame = renderer.frame(video);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(FrameAfterOneKey);

void UnchangedFrame(benchmark::State& state) {
    terminal::ScreenRenderer renderer;
    renderer.frame(browseScreen());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string frame = renderer.frame(browseScreen());
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(UnchangedFrame);

}  // namespace
