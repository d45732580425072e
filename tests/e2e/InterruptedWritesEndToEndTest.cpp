// The writes of --restore, --import and the start, interrupted from outside:
// signals and failures at chosen system calls (the call shim under
// LD_PRELOAD), a file swapped for a link while the program waits in one, and
// files owned by someone else than the user running the program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::EndToEndTest;
using e2e::runBinary;
using testing_support::shellQuote;

constexpr const char* threePilots =
    R"([{"number": 1, "name": "Ada Quill"}, {"number": 2, "name": "Bo Renn"},)"
    R"( {"number": 3, "name": "Cy Moss"}])";

// The environment that loads the shim with one fault. The sanitizer's runtime
// comes after it in the list of libraries, which it must be told is fine.
std::string fault(const std::string& call, const std::string& path, int nth,
                  const std::string& action) {
    return "env ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD=" +
           shellQuote(HOFEDIT_CALL_SHIM) + " HOFEDIT_SHIM_CALL=" + call +
           " HOFEDIT_SHIM_PATH=" + shellQuote(path) + " HOFEDIT_SHIM_NTH=" + std::to_string(nth) +
           " HOFEDIT_SHIM_ACTION=" + shellQuote(action) + " ";
}

// Every temporary file of the program's naming left anywhere under path.
std::vector<std::string> temporariesUnder(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".new-") || name.starts_with(".hofedit-copy-"))
            found.push_back(entry.path().string());
    }
    return found;
}

// The contents of every version kept under a state folder.
std::vector<std::vector<uint8_t>> versionsUnder(const std::string& state) {
    std::vector<std::vector<uint8_t>> versions;
    if (!fs::exists(state + "/hofedit")) return versions;
    for (const auto& entry : fs::recursive_directory_iterator(state + "/hofedit"))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
            versions.push_back(testing_support::readBytes(entry.path().string()));
    return versions;
}

std::string statusOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return "missing";
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " +
           std::to_string(status.st_mode & 07777);
}

class InterruptedWritesTest : public EndToEndTest {
  protected:
    int run(const std::string& arguments, const std::string& prefix = "") {
        return runBinary(dir.path(), arguments, out, err, "env TZ=UTC " + prefix);
    }
    // Three pilots renamed in the file there: two versions kept, as it was
    // and as it is now.
    void importThreePilots(const std::string& prefix = "") {
        const std::string text = threePilots;
        testing_support::writeBytes(dir.file("d.json"), {text.begin(), text.end()});
        ASSERT_EQ(run("--import d.json", prefix), 0) << err;
        imported = testing_support::readBytes(dir.file("HALLFAME"));
        ASSERT_NE(imported, e2e::sampleBytes());
    }

    std::string out, err;
    std::vector<uint8_t> imported;
};

TEST_F(InterruptedWritesTest, ARestoreKeepsTheOwnerGroupAndModeOfTheFile) {
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* runner;  // who restores
    };
    const Case cases[] = {
        {"a player's file, restored by root", 1000, 1000, 0644, ""},
        {"a shared group's file, restored by another player", 65534, 4242, 0664,
         "setpriv --reuid=1000 --regid=4242 --clear-groups "},
    };
    chmod(dir.path().c_str(), 0777);  // the import's backup, made by whoever runs it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ownState = state.file(std::to_string(&c - cases));
        ASSERT_TRUE(fs::create_directory(ownState));
        chmod(ownState.c_str(), 0777);
        const std::string prefix = "XDG_STATE_HOME=" + shellQuote(ownState) + " " + c.runner;
        useSample();
        ASSERT_EQ(chown(dir.file("HALLFAME").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(dir.file("HALLFAME").c_str(), c.mode), 0);
        const std::string before = statusOf(dir.file("HALLFAME"));
        importThreePilots(prefix);
        ASSERT_EQ(statusOf(dir.file("HALLFAME")), before);
        ASSERT_EQ(run("--restore 2", prefix), 0) << err;
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
        EXPECT_EQ(statusOf(dir.file("HALLFAME")), before);
    }
}

}  // namespace
