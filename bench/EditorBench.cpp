// Work per key and start-up, on the scripted PC (no terminal in the way).
#include <benchmark/benchmark.h>

#include "SampleDirectory.h"
#include "app/HallOfFameEditor.h"
#include "pc/ScriptedPc.h"

namespace {

// From start to the first browse screen: presence check, backup, open, draw.
void StartUp(benchmark::State& state) {
    bench::SampleDirectory dir;
    for (auto _ : state) {
        pc::ScriptedPc pc;
        bench::runEditorIn(dir, pc);
    }
}
BENCHMARK(StartUp)->Unit(benchmark::kMicrosecond);

// Keys in the edit form: typing and moving through all thirteen fields.
void KeysInTheEditForm(benchmark::State& state) {
    bench::SampleDirectory dir;
    constexpr int keysPerRun = 1 + 13 * 3 + 1 + 1;
    for (auto _ : state) {
        pc::ScriptedPc pc;
        pc.typeText("e");
        for (int field = 0; field < 13; ++field)
            pc.typeText("1").type(pc::Key::Left).type(pc::Key::Down);
        pc.type(pc::Key::Esc).type(pc::Key::Esc);
        bench::runEditorIn(dir, pc);
    }
    state.SetItemsProcessed(state.iterations() * keysPerRun);
}
BENCHMARK(KeysInTheEditForm)->Unit(benchmark::kMicrosecond);

}  // namespace
