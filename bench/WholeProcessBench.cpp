// What the user pays, side by side with a peer: the built program and a small
// ncurses program of our own that draws the same browse screen (bench/peer: in
// C, as a terminal program usually is, and in C++), each run whole in a
// pseudo-terminal (xterm-256color, UTF-8). The program is the build
// configured (make bench: the package's, the C++ runtime linked in),
// reported beside the same program on Debian's shared runtime. Start-up
// figures are medians of interleaved runs, with the pairwise ratio's median
// and its quartiles; instructions per key are counted by callgrind over the
// whole process, by difference of N and 2N keys.
// Not timed by the library: the counters are the result.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FirstPaintBound.h"
#include "PtyChild.h"
#include "RecordingPc.h"
#include "SampleDirectory.h"
#include "pc/Cp437.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* terminalName = "xterm-256color";
// The browse screen's last words: once they are out, the first frame is.
constexpr std::string_view firstFrameEnd = "Next Pilot";

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The file the programs run on: the sample, or the sample with every field
// at its limit.
enum class Fixture { sample, fullFields };

void prepare(const bench::SampleDirectory& dir, Fixture fixture) {
    if (fixture == Fixture::fullFields) bench::fillEveryField(dir);
}

// The eight browse screens of the fixture, as the peer reads them.
const std::string& peerScreens(Fixture fixture = Fixture::sample) {
    static const bench::SampleDirectory dir;
    static std::map<Fixture, std::string> paths;
    auto& path = paths[fixture];
    if (!path.empty()) return path;
    bench::SampleDirectory source;
    prepare(source, fixture);
    bench::RecordingPc pc;
    for (int i = 0; i < 8; ++i) pc.later().typeText(" ");
    bench::runEditorIn(source, pc);
    std::string bytes;
    for (std::size_t s = 0; s < 8 && s < pc.screens.size(); ++s) {
        const pc::TextVideo& video = pc.screens[s];
        bytes += static_cast<char>(video.cursor[0].row);
        bytes += static_cast<char>(video.cursor[0].column);
        for (int row = 0; row < pc::TextVideo::rows; ++row) {
            for (int column = 0; column < pc::TextVideo::columns; ++column) {
                const std::string glyph = utf8(pc::cp437ToUnicode(video.character(0, row, column)));
                bytes += static_cast<char>(video.attribute(0, row, column));
                bytes += static_cast<char>(glyph.size());
                bytes += glyph;
            }
        }
    }
    path = dir.path() + "/peer-screens-" + std::to_string(static_cast<int>(fixture)) + ".bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Program {
    const char* name;
    std::vector<std::string> arguments;
    // What opens the edit form, and leaves the program from where the keys left it.
    std::string openForm;
    std::vector<std::string> leave;
};

Program hofedit() {
    return {"hofedit", {HOFEDIT_BINARY}, "e", {"\x1B", "\x1B"}};
}
Program hofeditShared() {
    return {"hofedit_shared", {HOFEDIT_SHARED_BINARY}, "e", {"\x1B", "\x1B"}};
}
Program peer(Fixture fixture = Fixture::sample) {
    return {"peer", {HOFEDIT_PEER_C, peerScreens(fixture)}, "", {"q"}};
}
Program peerCpp() {
    return {"peer_cpp", {HOFEDIT_PEER, peerScreens()}, "", {"q"}};
}

// Runs the arguments in dir on the child's terminal.
// With xtermItself, the variables xterm sets, and none that tells of a
// multiplexer: the program then knows the terminal for xterm.
bench::PtyChild start(const bench::SampleDirectory& dir, const std::vector<std::string>& arguments,
                      bool xtermItself = false) {
    return bench::PtyChild([&] {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        setenv("TERM", terminalName, 1);
        unsetenv("COLORTERM");  // the peer draws in the terminal's palette: so does the editor
        setenv("LC_ALL", "C.UTF-8", 1);
        if (xtermItself) {
            setenv("XTERM_VERSION", "XTerm(379)", 1);
            for (const char* name :
                 {"TMUX", "STY", "ZELLIJ", "TERM_PROGRAM", "VTE_VERSION", "KONSOLE_VERSION",
                  "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "WEZTERM_PANE"})
                unsetenv(name);
        } else {
            unsetenv("XTERM_VERSION");
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    });
}

// CPU time (ns) of every thread of a process so far.
double cpuNanoseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double onCpu = 0;
        schedstat >> onCpu;
        total += onCpu;
    }
    closedir(dir);
    return total;
}

// The process's peak resident memory so far, kB.
double peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6));
    }
    return 0;
}

struct StartFigures {
    double milliseconds = 0;
    double cpuMilliseconds = 0;
    double peakKilobytes = 0;
    double firstPaintBytes = 0;
};

// One start up to the first frame; none when the frame did not come.
std::optional<StartFigures> startOnce(const bench::SampleDirectory& dir, const Program& program,
                                      bool xtermItself = false) {
    const auto began = Clock::now();
    bench::PtyChild child = start(dir, program.arguments, xtermItself);
    if (!child.waitFor(firstFrameEnd, 10s)) return std::nullopt;
    StartFigures figures;
    figures.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    // The program now waits for a key: what it wrote and used is the first frame's.
    child.waitForMore(child.output().size(), 50ms);
    figures.cpuMilliseconds = cpuNanoseconds(child.pid()) / 1e6;
    figures.peakKilobytes = peakKilobytes(child.pid());
    figures.firstPaintBytes = static_cast<double>(child.output().size());
    return figures;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The value a quarter (or three quarters) of the way through the sorted values.
double quartile(std::vector<double> values, int which) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * static_cast<std::size_t>(which) / 4];
}

void report(benchmark::State& state, double ours, double theirs) {
    state.counters["hofedit"] = ours;
    state.counters["peer"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// Interleaved runs of the programs, run by run, in one directory: for each
// program and figure, the figure of every run.
struct StartRuns {
    std::vector<double> figures[4][4];  // program, figure (time, CPU, peak, bytes)
    bool ok = false;

    std::vector<double> of(int program, double StartFigures::*figure) const {
        return figures[program][figureIndex(figure)];
    }
    static int figureIndex(double StartFigures::*figure) {
        if (figure == &StartFigures::milliseconds) return 0;
        if (figure == &StartFigures::cpuMilliseconds) return 1;
        return figure == &StartFigures::peakKilobytes ? 2 : 3;
    }
};

StartRuns interleavedStarts(const bench::SampleDirectory& dir, const std::vector<Program>& programs,
                            int runs) {
    StartRuns result;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const auto once = startOnce(dir, programs[p]);
            if (!once) return result;
            result.figures[p][0].push_back(once->milliseconds);
            result.figures[p][1].push_back(once->cpuMilliseconds);
            result.figures[p][2].push_back(once->peakKilobytes);
            result.figures[p][3].push_back(once->firstPaintBytes);
        }
    }
    result.ok = true;
    return result;
}

// The program's figure beside the peer's: both medians, and the median and
// quartiles of the ratio of the two in each run.
void reportPairs(benchmark::State& state, const StartRuns& runs, int program, int against,
                 double StartFigures::*figure, const std::string& name) {
    const std::vector<double> ours = runs.of(program, figure);
    const std::vector<double> theirs = runs.of(against, figure);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    state.counters[name] = median(ours);
    state.counters[name + "_ratio"] = median(ratios);
    state.counters[name + "_ratio_q1"] = quartile(ratios, 1);
    state.counters[name + "_ratio_q3"] = quartile(ratios, 3);
}

// The programs of the start-up comparison, in the order of StartRuns.
enum { runHofedit, runShared, runPeer, runPeerCpp };

const StartRuns& startComparison() {
    static const StartRuns runs = [] {
        bench::SampleDirectory dir;
        return interleavedStarts(dir, {hofedit(), hofeditShared(), peer(), peerCpp()}, 31);
    }();
    return runs;
}

void StartToFirstFrame(benchmark::State& state, double StartFigures::*figure, const char* unit) {
    for (auto _ : state) {
    }
    const StartRuns& runs = startComparison();
    if (!runs.ok) {
        state.SkipWithError("a program did not draw its first frame");
        return;
    }
    state.counters["peer"] = median(runs.of(runPeer, figure));
    reportPairs(state, runs, runHofedit, runPeer, figure, "hofedit");
    reportPairs(state, runs, runShared, runPeer, figure, "shared_runtime");
    reportPairs(state, runs, runPeerCpp, runPeer, figure, "peer_cpp");
    state.SetLabel(std::string(unit) + "; ratios to the C peer");
}

// A directory holding the sample and `others` other files, named as a game's
// folder holds them.
struct CrowdedDirectory {
    bench::SampleDirectory dir;
    explicit CrowdedDirectory(int others) {
        for (int i = 0; i < others; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "M%07d.DAT", i);
            std::ofstream(dir.file(name));
        }
    }
};

// The first frame with many other files beside the hall of fame, against the
// C peer started in the same directory.
void StartInCrowdedFolder(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    for (auto _ : state) {
    }
    const CrowdedDirectory crowded(others);
    startOnce(crowded.dir, hofedit());  // the first start makes the backup
    const StartRuns runs = interleavedStarts(crowded.dir, {hofedit(), peer()}, 21);
    if (!runs.ok) {
        state.SkipWithError("a program did not draw its first frame");
        return;
    }
    state.counters["peer"] = median(runs.of(1, &StartFigures::milliseconds));
    reportPairs(state, runs, 0, 1, &StartFigures::milliseconds, "hofedit");
    state.SetLabel("ms to the first frame; ratio to the C peer");
}

// The first paint's bytes against the limit worked out from the terminal's
// own terminfo strings, with the modes the program sets on the way in.
void FirstPaintBytes(benchmark::State& state) {
    for (auto _ : state) {
    }
    const StartRuns& runs = startComparison();
    if (!runs.ok) {
        state.SkipWithError("a program did not draw its first frame");
        return;
    }
    const double ours = median(runs.of(runHofedit, &StartFigures::firstPaintBytes));
    report(state, ours, median(runs.of(runPeer, &StartFigures::firstPaintBytes)));
    const int limit = bench::firstPaintBound(terminalName) + bench::startModeBytes(terminalName);
    state.counters["limit"] = limit;
    state.counters["of_limit"] = ours / limit;
}

// The same in xterm itself, which repeats the rulers' double line: the
// program's first paint alone, as it does not vary from run to run.
void FirstPaintBytesInXterm(benchmark::State& state) {
    for (auto _ : state) {
    }
    bench::SampleDirectory dir;
    const auto once = startOnce(dir, hofedit(), true);
    if (!once) {
        state.SkipWithError("the program did not draw its first frame");
        return;
    }
    const int limit = bench::firstPaintBound(terminalName) + bench::startModeBytes(terminalName);
    state.counters["hofedit"] = once->firstPaintBytes;
    state.counters["limit"] = limit;
    state.counters["of_limit"] = once->firstPaintBytes / limit;
}

// The instructions callgrind counted for the whole program in the terminal,
// through `keys` keys of one kind; -1 when it did not run.
double instructionsFor(const Program& program, const std::string& kind, int keys, Fixture fixture) {
    bench::SampleDirectory dir;
    prepare(dir, fixture);
    const std::string log = dir.path() + "/callgrind.log";
    // HOFEDIT_BENCH_PROFILES=folder keeps each run's profile there, for callgrind_annotate.
    const char* profiles = std::getenv("HOFEDIT_BENCH_PROFILES");
    const std::string profile = profiles ? std::string(profiles) + "/" + program.name + "-" + kind +
                                               (fixture == Fixture::fullFields ? "-full-" : "-") +
                                               std::to_string(keys) + ".out"
                                         : "/dev/null";
    std::vector<std::string> arguments = {"valgrind", "--tool=callgrind",
                                          "--callgrind-out-file=" + profile, "--log-file=" + log};
    const Program& run = program;
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    bench::PtyChild child = start(dir, arguments);
    if (!child.waitFor(firstFrameEnd, 60s)) return -1;
    if (kind != "space" && !run.openForm.empty()) {
        const std::size_t before = child.output().size();
        child.paste(run.openForm);
        if (!child.waitForMore(before, 20s)) return -1;
        std::this_thread::sleep_for(100ms);
    }
    for (int i = 0; i < keys; ++i) {
        const std::size_t before = child.output().size();
        if (kind == "space") {
            child.paste(" ");
        } else if (kind == "down") {
            child.paste("\x1BOB");  // as the terminal sends it in keypad mode
        } else {
            // Home: back to the name's start. "typed" types a over the a of the
            // round before; "typed_changing" types a and b by turns, so that
            // every key changes its cell.
            const bool b = kind == "typed_changing" && i / 21 % 2 == 1;
            child.paste(i % 21 == 20 ? "\x1BOH" : b ? "b" : "a");
        }
        if (!child.waitForMore(before, 20s)) return -1;
    }
    for (const std::string& key : run.leave) {
        child.paste(key);
        std::this_thread::sleep_for(500ms);  // past the Esc timeout, under valgrind
    }
    if (child.wait() != 0) return -1;
    std::ifstream file(log);
    double collected = -1;
    for (std::string line; std::getline(file, line);) {
        const auto at = line.find("Collected :");
        if (at != std::string::npos) collected = std::strtod(line.c_str() + at + 11, nullptr);
    }
    return collected;
}

double instructionsPerKey(const Program& program, const std::string& kind, Fixture fixture) {
    constexpr int keys = 100;
    const double once = instructionsFor(program, kind, keys, fixture);
    const double twice = instructionsFor(program, kind, 2 * keys, fixture);
    if (once < 0 || twice < 0) return -1;
    return (twice - once) / keys;
}

void InstructionsPerKey(benchmark::State& state, const std::string& kind, Fixture fixture) {
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        ours = instructionsPerKey(hofedit(), kind, fixture);
        theirs = instructionsPerKey(peer(fixture), kind, fixture);
    }
    if (ours < 0 || theirs < 0) {
        state.SkipWithError(
            "valgrind is missing (Debian's valgrind; scripts/install-deps.sh installs it) or a run "
            "failed");
        return;
    }
    report(state, ours, theirs);
}

const bool registered = [] {
    const struct {
        const char* name;
        double StartFigures::*figure;
        const char* unit;
    } starts[] = {
        {"start_to_first_frame", &StartFigures::milliseconds, "ms"},
        {"cpu_to_first_frame", &StartFigures::cpuMilliseconds, "ms"},
        {"peak_memory", &StartFigures::peakKilobytes, "kB"},
    };
    for (const auto& start : starts) {
        benchmark::RegisterBenchmark((std::string("WholeProcess/") + start.name).c_str(),
                                     [start](benchmark::State& state) {
                                         StartToFirstFrame(state, start.figure, start.unit);
                                     })
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("WholeProcess/start_in_crowded_folder", StartInCrowdedFolder)
        ->Arg(10000)
        ->Arg(100000)
        ->Iterations(1);
    benchmark::RegisterBenchmark("WholeProcess/first_paint_bytes", FirstPaintBytes)->Iterations(1);
    benchmark::RegisterBenchmark("WholeProcess/first_paint_bytes/xterm_itself",
                                 FirstPaintBytesInXterm)
        ->Iterations(1);
    for (const auto& [fixture, suffix] :
         {std::pair{Fixture::sample, ""}, std::pair{Fixture::fullFields, "/full_fields"}}) {
        for (const char* kind : {"typed", "typed_changing", "down", "space"}) {
            benchmark::RegisterBenchmark(
                (std::string("WholeProcess/instructions_per_key/") + kind + suffix).c_str(),
                [kind, fixture](benchmark::State& state) {
                    InstructionsPerKey(state, kind, fixture);
                })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
