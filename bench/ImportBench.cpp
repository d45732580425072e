// --import of the built program, whole process, on documents of growing size
// up to the 1 MiB limit: the time per byte stays flat, the reading is linear.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "SampleDirectory.h"

namespace {

// The sample's own listing (pilots 1 and 2), with blanks between its values
// up to size bytes: accepted, and nothing to write.
std::string paddedListing(std::size_t size) {
    const std::string head = R"([{"number": 1, "name": "Tomas Vrell",)";
    const std::string tail = R"("rank": 6}, {"number": 2, "rank": 5}])";
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
}

int runImport(const std::string& directory, const std::string& document) {
    const std::string option = "--import=" + document;
    char* const argv[] = {const_cast<char*>(HOFEDIT_BINARY), const_cast<char*>(option.c_str()),
                          const_cast<char*>(directory.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, HOFEDIT_BINARY, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) waitpid(pid, &status, 0);
    return status;
}

void ImportOfADocument(benchmark::State& state) {
    bench::SampleDirectory dir;
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string document = dir.path() + "/listing.json";
    std::ofstream(document, std::ios::binary) << paddedListing(size);
    for (auto _ : state) {
        if (runImport(dir.path(), document) != 0) state.SkipWithError("the import was refused");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(ImportOfADocument)
    ->RangeMultiplier(4)
    ->Range(4 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
