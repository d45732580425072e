// Work per key and start-up, on the scripted PC (no terminal in the way).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "TempDirForBench.h"
#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace {

// From start to the first browse screen: presence check, backup, open, draw.
void StartUp(benchmark::State& state) {
    bench::SampleDirectory dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (auto _ : state) {
        pc::ScriptedPc pc;
        app::HallOfFameEditor editor(pc);
        try {
            editor.run();
        } catch (const pc::ScriptExhausted&) {
        }
    }
    std::filesystem::current_path(previous);
}
BENCHMARK(StartUp)->Unit(benchmark::kMicrosecond);

// Keys in the edit form: typing and moving through all thirteen fields.
void KeysInTheEditForm(benchmark::State& state) {
    bench::SampleDirectory dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    constexpr int keysPerRun = 1 + 13 * 3 + 1 + 1;
    for (auto _ : state) {
        pc::ScriptedPc pc;
        pc.typeText("e");
        for (int field = 0; field < 13; ++field)
            pc.typeText("1").type(pc::Key::Left).type(pc::Key::Down);
        pc.type(pc::Key::Esc).type(pc::Key::Esc);
        app::HallOfFameEditor editor(pc);
        editor.run();
    }
    state.SetItemsProcessed(state.iterations() * keysPerRun);
    std::filesystem::current_path(previous);
}
BENCHMARK(KeysInTheEditForm)->Unit(benchmark::kMicrosecond);

}  // namespace
