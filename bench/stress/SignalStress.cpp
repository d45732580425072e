// Races run some hundreds of times against the built program, too slow for
// the tests: a restore while HALLFAME is swapped for a link to a secret, a
// restore or an import ended by a signal at a random moment, an import
// signalled between its (slowed) record writes, SIGKILL inside a version's
// write, and a crash signal while the start's worker writes. Prints what each
// found and ends with status 1 if any run broke a promise.
//   hofedit_stress [runs per race [program]]   (the program: this build's by default)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LeftTemporaries.h"
#include "PtyChild.h"
#include "SampleCopy.h"
#include "TempDir.h"

// Every race makes its own temporary game directory, puts known bytes in HALLFAME, starts the
// program as a child process, disturbs it after a random wait, and compares what is then on disk
// with the outcomes it accepts. The races that need no terminal go through start and finish; the
// last one uses a PtyChild. Each race returns a Tally, and main prints them all and turns their
// sum of broken runs into the exit status. The races must run one after another, since start
// changes the working directory of the whole process for the moment of the spawn.
extern char** environ;

namespace {

// Looked up from inside the game directory and without a search of PATH, so a replacement given to
// main has to be an absolute path.
const char* program = HOFEDIT_BINARY;

namespace fs = std::filesystem;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr const char* threePilots =
    R"([{"number": 1, "name": "Ada Quill"}, {"number": 2, "name": "Bo Renn"},)"
    R"( {"number": 3, "name": "Cy Moss"}])";

std::mt19937 randomness{20270104};

// Both ends are included, so between(0, 2) can index an array of three.
int between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(randomness);
}

// A game directory with its own state folder.
struct Game {
    // Must stay declared before state, whose initial value is made from it: members are
    // initialized in the order of their declaration.
    TempDir dir;
    std::string state = dir.file("state");
    Game() {
        fs::create_directory(state);
        testing_support::writeBytes(dir.file("d.json"),
                                    Bytes(threePilots, threePilots + std::strlen(threePilots)));
    }
    std::string file(const std::string& name) const { return dir.file(name); }
};

// Starts the program in the game's directory with the shim's settings (pairs
// of name and value) added to the environment; its process.
pid_t start(const Game& game, const std::vector<std::string>& arguments,
            const std::vector<std::string>& settings = {}) {
    // The game's own state folder replaces an inherited XDG_STATE_HOME, so the versions a run
    // writes land where versions() looks for them.
    std::vector<std::string> environment = {"XDG_STATE_HOME=" + game.state, "TZ=UTC"};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string(*variable).starts_with("XDG_STATE_HOME="))
            environment.emplace_back(*variable);
    // Without settings the shim is not loaded, so runAndWait runs the program at full speed.
    if (!settings.empty()) environment.push_back(std::string("LD_PRELOAD=") + HOFEDIT_CALL_SHIM);
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These point into the strings of words and environment, so neither vector may change from
    // here until the spawn.
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    for (auto& variable : environment) envp.push_back(variable.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string here = fs::current_path();
    // The child inherits the working directory, and arguments such as d.json are relative to it.
    // The old one is put back as soon as the child exists.
    fs::current_path(game.dir.path());
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Gives an exit status as it is and a death by signal as 128 plus the signal's number, as a shell
// does: SIGTERM, 15, gives 143. A failed spawn or wait gives -1, which callers testing for more
// than 128 do not count as a signal.
int finish(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runAndWait(const Game& game, const std::vector<std::string>& arguments) {
    return finish(start(game, arguments));
}

void sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The contents of the kept versions, in no particular order, so callers search them all. Names
// that begin with a dot are left out, and a state folder not yet made gives an empty list.
std::vector<Bytes> versions(const Game& game) {
    std::vector<Bytes> found;
    if (!fs::exists(game.state + "/hofedit")) return found;
    for (const auto& entry : fs::recursive_directory_iterator(game.state + "/hofedit"))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
            found.push_back(testing_support::readBytes(entry.path().string()));
    return found;
}

// race keeps the pointer it is given, so it should be a string literal. Only broken affects the
// exit status; findings is just printed.
struct Tally {
    explicit Tally(const char* name) : race(name) {}
    const char* race;
    int runs = 0;
    int broken = 0;
    std::string findings;
    void report() const {
        std::printf("%-54s %5d runs  %5d broken  %s\n", race, runs, broken, findings.c_str());
    }
};

// The sample, and after an import renaming three pilots, kept as versions.
Bytes prepare(const Game& game, Bytes& imported) {
    const Bytes sample = testing_support::readBytes(testing_support::sampleFile());
    testing_support::writeBytes(game.file("HALLFAME"), sample);
    runAndWait(game, {"--import", "d.json"});
    // Read back rather than built here, so the races compare with what an undisturbed import
    // really produces.
    imported = testing_support::readBytes(game.file("HALLFAME"));
    return sample;
}

Tally restoreAgainstALinkSwap(int runs) {
    Tally tally("restore, HALLFAME swapped for a link (secret kept)");
    Game game;
    Bytes imported;
    prepare(game, imported);
    const TempDir elsewhere;
    const std::string secret = elsewhere.file("secret");
    const Bytes secretBytes(258, 'S');
    testing_support::writeBytes(secret, secretBytes);
    chmod(secret.c_str(), 0600);
    int refused = 0;
    for (int run = 0; run < runs; ++run, ++tally.runs) {
        testing_support::writeBytes(game.file("HALLFAME"), imported);
        std::atomic<bool> done{false};
        std::thread swapper([&] {
            const std::string name = game.file("HALLFAME"), aside = game.file("HALLFAME.real");
            // done is looked at only between swaps, so the thread does not stop with the link
            // still in place, and the next run's write goes to the real file.
            while (!done) {
                if (::rename(name.c_str(), aside.c_str()) != 0) continue;
                const bool linked = ::symlink(secret.c_str(), name.c_str()) == 0;
                std::this_thread::sleep_for(std::chrono::microseconds(between(0, 300)));
                // Removed only if this thread made it. If symlink failed because something already
                // had the name, the rename below replaces that instead.
                if (linked) ::unlink(name.c_str());
                ::rename(aside.c_str(), name.c_str());
                std::this_thread::sleep_for(std::chrono::microseconds(between(0, 300)));
            }
        });
        sleepMs(between(0, 2));
        // Refusing to restore is an accepted outcome, so it is counted but breaks nothing.
        if (runAndWait(game, {"--restore", "2"}) != 0) ++refused;
        done = true;
        swapper.join();
        // There are two ways to leak: the restore wrote through the link and changed the secret,
        // or it read through the link and kept the secret's bytes as a version.
        bool leaked = testing_support::readBytes(secret) != secretBytes;
        for (const auto& version : versions(game)) leaked = leaked || version == secretBytes;
        if (leaked) ++tally.broken;
        // Put back so that one write through the link is not counted again in the next run.
        if (leaked) testing_support::writeBytes(secret, secretBytes);
    }
    tally.findings = std::to_string(refused) + " refused";
    return tally;
}

Tally signalledAtRandom(int runs) {
    Tally tally("restore/import signalled at random (temp left, torn)");
    Game game;
    Bytes imported;
    const Bytes sample = prepare(game, imported);
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    // Each run starts from the same two versions, so that version 2 is the sample.
    const std::string snapshot = game.file("snapshot");
    fs::copy(game.state, snapshot, fs::copy_options::recursive);
    int ended = 0;
    for (int run = 0; run < runs; ++run, ++tally.runs) {
        fs::remove_all(game.state);
        fs::copy(snapshot, game.state, fs::copy_options::recursive);
        const bool restore = run % 2 == 0;
        // Contents no version holds yet, so that a version is written each time.
        Bytes before = restore ? imported : sample;
        // The cast keeps the low byte, so run 300 stamps 44. Repeats do no harm, as the state
        // folder is reset for each run.
        before[257] = static_cast<uint8_t>(run);
        testing_support::writeBytes(game.file("HALLFAME"), before);
        // Slowing the writes widens the time in which the signal can land in the middle of one.
        const pid_t pid = start(game,
                                restore ? std::vector<std::string>{"--restore", "2"}
                                        : std::vector<std::string>{"--import", "d.json"},
                                {"HOFEDIT_SHIM_CALL=write", "HOFEDIT_SHIM_ACTION=sleep:3"});
        sleepMs(between(0, 25));
        kill(pid, signals[between(0, 2)]);
        if (finish(pid) > 128) ++ended;
        const Bytes after = testing_support::readBytes(game.file("HALLFAME"));
        // What the file holds if the command finished. A restore brings back the sample; an import
        // leaves byte 257 alone, so the stamp must survive it: run 7 starts from the sample with 7
        // there and must end as the imported bytes with 7 there.
        Bytes whole = restore ? sample : imported;
        if (!restore) whole[257] = static_cast<uint8_t>(run);
        auto left = testing_support::temporariesUnder(game.dir.path());
        for (const auto& path : testing_support::temporariesUnder(game.state)) left.push_back(path);
        if (!left.empty() || (after != before && after != whole)) {
            ++tally.broken;
            std::fprintf(stderr, "run %d (%s): %s\n", run, restore ? "restore" : "import",
                         left.empty() ? "the file torn" : left.front().c_str());
        }
        // Cleared so that the next run is judged only by what it leaves itself.
        for (const auto& path : left) fs::remove(path);
    }
    tally.findings = std::to_string(ended) + " ended by the signal";
    return tally;
}

Tally importSignalledBetweenRecords(int runs) {
    Tally tally("import signalled between records (mixed, unkept)");
    Game game;
    Bytes imported;
    const Bytes sample = prepare(game, imported);
    int whole = 0, untouched = 0;
    for (int run = 0; run < runs; ++run, ++tally.runs) {
        // Emptied so that a version found afterwards can only come from this run.
        fs::remove_all(game.state + "/hofedit");
        testing_support::writeBytes(game.file("HALLFAME"), sample);
        const pid_t pid = start(game, {"--import", "d.json"},
                                {"HOFEDIT_SHIM_CALL=pwrite", "HOFEDIT_SHIM_PATH=HALLFAME",
                                 "HOFEDIT_SHIM_ACTION=sleep:20"});
        sleepMs(between(0, 90));
        kill(pid, SIGTERM);
        finish(pid);
        const Bytes after = testing_support::readBytes(game.file("HALLFAME"));
        const auto kept = versions(game);
        const bool afterKept = std::find(kept.begin(), kept.end(), after) != kept.end();
        if (after == imported) ++whole;
        if (after == sample) ++untouched;
        // A file with only some of the pilots renamed equals neither and is broken. A complete
        // import is broken too if no version holds it, so a run can count as both whole and
        // broken. An untouched file needs no version.
        if ((after != imported && after != sample) || (after == imported && !afterKept))
            ++tally.broken;
    }
    tally.findings =
        std::to_string(whole) + " whole, " + std::to_string(untouched) + " as they were";
    return tally;
}

Tally killedInAVersionsWrite(int runs) {
    Tally tally("SIGKILL in a version's write (stale left after)");
    Game game;
    Bytes imported;
    const Bytes sample = prepare(game, imported);
    std::size_t left = 0;
    for (int run = 0; run < runs; ++run, ++tally.runs) {
        Bytes before = sample;
        // Different bytes from run to run give the import something new to keep, and so a
        // version's write to be killed in.
        before[257] = static_cast<uint8_t>(run);
        testing_support::writeBytes(game.file("HALLFAME"), before);
        const pid_t pid = start(
            game, {"--import", "d.json"},
            {"HOFEDIT_SHIM_CALL=fsync", "HOFEDIT_SHIM_PATH=.new-", "HOFEDIT_SHIM_ACTION=sleep:30"});
        sleepMs(between(0, 40));
        kill(pid, SIGKILL);
        finish(pid);
    }
    // What SIGKILL leaves cannot be helped; a minute on, the next write removes it.
    const auto found = testing_support::temporariesUnder(game.state);
    left = found.size();
    // Dating the files two minutes back takes them past that minute without waiting for it.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const auto& path : found) fs::last_write_time(path, longAgo);
    testing_support::writeBytes(game.file("HALLFAME"), sample);
    runAndWait(game, {"--import", "d.json"});
    // Here broken counts files that outlived the cleaning run, not runs.
    tally.broken = static_cast<int>(testing_support::temporariesUnder(game.state).size());
    tally.findings = std::to_string(left) + " left by SIGKILL, " + std::to_string(tally.broken) +
                     " still there after the next run";
    return tally;
}

Tally crashWhileTheStartWrites(int runs) {
    Tally tally("crash signal during the start's writes (temp left)");
    Game game;
    const Bytes sample = testing_support::readBytes(testing_support::sampleFile());
    const int signals[] = {SIGQUIT, SIGSEGV};
    for (int run = 0; run < runs; ++run, ++tally.runs) {
        Bytes contents = sample;
        contents[257] = static_cast<uint8_t>(run);
        testing_support::writeBytes(game.file("HALLFAME"), contents);
        const std::string state = "XDG_STATE_HOME=" + game.state, directory = game.dir.path();
        // Started without a command the program is the interactive editor, so it gets a terminal.
        // The lambda runs in the child, and its setenv calls do not touch this process.
        bench::PtyChild child([&] {
            if (::chdir(directory.c_str()) != 0) _exit(127);
            ::setenv("XDG_STATE_HOME", game.state.c_str(), 1);
            ::setenv("LD_PRELOAD", HOFEDIT_CALL_SHIM, 1);
            ::setenv("HOFEDIT_SHIM_CALL", "write", 1);
            ::setenv("HOFEDIT_SHIM_ACTION", "sleep:2", 1);
            ::execl(program, program, "--sound=off", static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves the parent's copied output buffers
            // unflushed.
            _exit(127);
        });
        sleepMs(between(0, 30));
        kill(child.pid(), signals[between(0, 1)]);
        // Waiting first means nothing is still being written when the leftovers are listed.
        child.wait();
        auto left = testing_support::temporariesUnder(game.dir.path());
        for (const auto& path : testing_support::temporariesUnder(game.state)) left.push_back(path);
        // Adds one for the run, however many files were left.
        if (!left.empty()) ++tally.broken;
        for (const auto& path : left) fs::remove(path);
    }
    tally.findings = "";
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    if (argc > 2) program = argv[2];
    std::printf("hofedit %s against faults from outside, %d runs each\n", program, runs);
    // A braced list is evaluated from left to right, so the races run in this order, and all end
    // before the first report is printed.
    const Tally tallies[] = {restoreAgainstALinkSwap(runs), signalledAtRandom(runs),
                             importSignalledBetweenRecords(runs), killedInAVersionsWrite(runs),
                             crashWhileTheStartWrites(runs)};
    int broken = 0;
    for (const Tally& tally : tallies) {
        tally.report();
        broken += tally.broken;
    }
    // Not the sum itself: an exit status keeps eight bits, so 256 broken runs would read as 0.
    return broken == 0 ? 0 : 1;
}
