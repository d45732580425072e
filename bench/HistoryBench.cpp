// What keeping a version costs at a start, in a history already holding the
// most it keeps: the file as it was after the last save (a listing and one
// read), and a file the game has changed since (a new file flushed to the
// disk, the oldest dropped).
#include <benchmark/benchmark.h>

#include <string>

#include "SampleDirectory.h"
#include "history/GameHistory.h"
#include "history/VersionStore.h"

namespace {

std::string contentsNumbered(int64_t number) {
    std::string contents(258, '\0');
    contents.replace(0, 8, std::to_string(100'000'000 + number));
    return contents;
}

void KeepAtAStart(benchmark::State& state) {
    const bool changed = state.range(0) != 0;
    bench::SampleDirectory dir;  // the state folder lies inside it
    history::GameHistory history(dir.path());
    int64_t number = 0;
    for (; number < static_cast<int64_t>(history::VersionStore::keptVersions); ++number)
        history.keep(contentsNumbered(number));
    for (auto _ : state) history.keep(contentsNumbered(changed ? number++ : number - 1));
    state.SetLabel(changed ? "the file changed since" : "the file as last kept");
}
BENCHMARK(KeepAtAStart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
