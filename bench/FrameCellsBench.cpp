// Cells each step of a session costs the platforms that draw page 0 from a
// copy of their own, with the changes found once (pc::FrameDiff) against a
// comparison of every cell of their own: the Windows console's cells written
// (one rectangle a frame; before, the whole rows from the first changed to
// the last) and cells compared, the page's cells painted and compared. Not
// timed: the counters are the result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "RecordingPc.h"
#include "SampleDirectory.h"
#include "pc/FrameDiff.h"

namespace {

constexpr int columns = pc::TextVideo::columns;
constexpr int rows = pc::TextVideo::rows;

const std::vector<pc::TextVideo>& screens() {
    static const std::vector<pc::TextVideo> recorded = [] {
        bench::SampleDirectory dir;
        bench::RecordingPc pc;
        pc.later()
            .typeText(" ")
            .later()
            .typeText("e")
            .later()
            .typeText("x")
            .later()
            .type(pc::Key::Down)
            .later()
            .type(pc::Key::Esc);
        bench::runEditorIn(dir, pc);
        return pc.screens;
    }();
    return recorded;
}

const char* const steps[] = {"first_paint", "space",    "open_form",
                             "typed_char",  "down_key", "esc_from_form"};

// The rows from the first that differs to the last, as the console was written
// when it compared every cell itself.
int wholeRowsWritten(const pc::TextVideo* before, const pc::TextVideo& now) {
    if (before == nullptr) return rows * columns;
    int first = rows;
    int last = -1;
    for (int row = 0; row < rows; ++row) {
        const int offset = pc::TextVideo::offsetOf(0, row, 0);
        if (std::memcmp(before->memory.data() + offset, now.memory.data() + offset, columns * 2) ==
            0)
            continue;
        first = std::min(first, row);
        last = row;
    }
    return last < 0 ? 0 : (last - first + 1) * columns;
}

void Step(benchmark::State& state, std::size_t step) {
    const auto& shown = screens();
    pc::FrameDiff diff;
    pc::FrameDiff::Frame frame;
    for (auto _ : state) {
        for (std::size_t i = 0; i <= step && i < shown.size(); ++i) frame = diff.next(shown[i]);
    }
    const pc::TextVideo* before = step > 0 ? &shown[step - 1] : nullptr;
    state.counters["changed"] = frame.cells();
    state.counters["console_written"] = frame.bounds().cells();
    state.counters["console_written_before"] = wholeRowsWritten(before, shown[step]);
    state.counters["page_painted"] = frame.cells();
    // The cells the platform itself compares: every one, before.
    state.counters["compared_before"] = rows * columns;
    state.counters["compared"] = 0;
}

const bool registered = [] {
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        benchmark::RegisterBenchmark((std::string("FrameCells/") + steps[step]).c_str(),
                                     [step](benchmark::State& state) { Step(state, step); })
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
