// --import and --list of the built program against documents and files that
// are not what they should be: each ends with status 1 and one line naming
// the place, the hall of fame as it was and no backup or copy left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "TempDir.h"

namespace {

using e2e::runBinary;
using testing_support::shellQuote;

using namespace std::string_literals;

// No case may hang: a program that blocks is ended and fails its case.
constexpr const char* bounded = "timeout 20 ";

struct HostileCase {
    std::string name;
    std::string document;  // written to doc.json when not empty
    std::string arguments;
    std::string message;  // after "hofedit: "
    // Puts something else in place of the sample HALLFAME.
    std::function<void(const testing_support::TempDir&)> replaceFile = {};
};

void expectRefused(const HostileCase& c) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    testing_support::writeBytes(dir.file("HALLFAME"), e2e::sampleBytes());
    if (c.replaceFile) {
        std::filesystem::remove(dir.file("HALLFAME"));
        c.replaceFile(dir);
    }
    if (!c.document.empty())
        testing_support::writeBytes(dir.file("doc.json"),
                                    std::vector<uint8_t>(c.document.begin(), c.document.end()));
    const auto before = testing_support::namesIn(dir.path());
    std::string out, err;
    EXPECT_EQ(runBinary(dir.path(), c.arguments, out, err, bounded), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "hofedit: " + c.message + "\n");
    if (!c.replaceFile) {
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    }
    EXPECT_EQ(testing_support::namesIn(dir.path()), before);  // no backup, no copy
}

// In place of the file: what the editor refuses too, none of which may block.
void fifo(const testing_support::TempDir& d) {
    ASSERT_EQ(mkfifo(d.file("HALLFAME").c_str(), 0644), 0);
}
void directory(const testing_support::TempDir& d) {
    ASSERT_EQ(mkdir(d.file("HALLFAME").c_str(), 0755), 0);
}
void device(const testing_support::TempDir& d) {
    ASSERT_EQ(symlink("/dev/zero", d.file("HALLFAME").c_str()), 0);
}

TEST(HostileInputTest, ListAndImportRefuseWhatIsNotARegularFileWithoutBlocking) {
    const std::string document = R"([{"number":1,"rank":2}])";
    const HostileCase cases[] = {
        {"a FIFO, listed", "", "--list", "cannot read 'HALLFAME': not a regular file", fifo},
        {"a FIFO, imported", document, "--import=doc.json",
         "cannot read 'HALLFAME': not a regular file", fifo},
        {"a device, listed", "", "--list --json", "cannot read 'HALLFAME': not a regular file",
         device},
        {"a device, imported", document, "--import=doc.json",
         "cannot read 'HALLFAME': not a regular file", device},
        {"a directory, listed", "", "--list", "cannot read 'HALLFAME': Is a directory", directory},
        {"a directory, imported", document, "--import=doc.json",
         "cannot read 'HALLFAME': Is a directory", directory},
    };
    for (const auto& c : cases) expectRefused(c);
}

// Another hofedit holds the file: the import and the restore refuse at once,
// naming it; the listing writes nothing and goes on.
TEST(HostileInputTest, ImportAndRestoreRefuseAFileAnotherHofeditHolds) {
    testing_support::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    testing_support::writeBytes(dir.file("HALLFAME"), e2e::sampleBytes());
    testing_support::writeBytes(dir.file("doc.json"), {'[', '{', '"', 'n', 'u', 'm', 'b', 'e', 'r',
                                                       '"', ':', '1', '}', ']'});
    const int held = ::open(dir.file("HALLFAME").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::string out, err;
    for (const char* command : {"--import=doc.json", "--restore=1"}) {
        EXPECT_EQ(runBinary(dir.path(), command, out, err, bounded), 1) << command;
        EXPECT_EQ(err, "hofedit: 'HALLFAME' is locked by another hofedit (process " +
                           std::to_string(getpid()) + "); nothing written\n")
            << command;
        EXPECT_EQ(testing_support::namesIn(dir.path()),
                  (std::vector<std::string>{"HALLFAME", "doc.json"}));
    }
    EXPECT_EQ(runBinary(dir.path(), "--list", out, err, bounded), 0);
    EXPECT_NE(out.find("Tomas Vrell"), std::string::npos);
    ::close(held);
}

TEST(HostileInputTest, ImportRefusesADocumentThatIsNotAListing) {
    const std::string deep(100'000, '[');
    const HostileCase cases[] = {
        {"nesting 100,000 deep", deep + std::string(100'000, ']'), "--import=doc.json",
         "doc.json: line 1, column 2: item 1: [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[… is not a "
         "pilot object"},
        {"a NUL, then more", "[{\"number\":1,\"name\":\"A\"}]\0 not JSON {{{"s, "--import=doc.json",
         "doc.json: line 1, column 26: a NUL byte after the array of pilots"},
        {"a document without end", "", "--import=/dev/zero",
         "/dev/zero: the document is larger than 1 MiB, far more than a listing of the eight "
         "pilots"},
        {"a name of two megabytes",
         "[{\"number\":1,\"name\":\"" + std::string(2 << 20, 'A') + "\"}]", "--import=doc.json",
         "doc.json: the document is larger than 1 MiB, far more than a listing of the eight "
         "pilots"},
        {"a name of half a megabyte",
         "[{\"number\":1,\"name\":\"" + std::string(1 << 19, 'A') + "\"}]", "--import=doc.json",
         "doc.json: line 1, column 21: pilot 1 (item 1): name: "
         "\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA…\" is longer than 22 PC "
         "characters"},
        {"a number past every range", R"([{"number":1,"total_score":1e400}])", "--import=doc.json",
         "doc.json: line 1, column 28: pilot 1 (item 1): total_score: 1e400 is not a whole number"},
        {"a key given twice", R"([{"number":1},{"number":2,"rank":1,"rank":2}])",
         "--import=doc.json",
         "doc.json: line 1, column 36: pilot 2 (item 2): rank: given twice in one object"},
        {"a rank no byte holds", R"([{"number":1,"rank":3},{"number":2,"rank":300}])",
         "--import=doc.json",
         "doc.json: line 1, column 24: pilot 2 (item 2): the values do not fit the record "
         "(Illegal function call)"},
        {"a total score of eleven digits", R"([{"number":2,"total_score":12345678901}])",
         "--import=doc.json",
         "doc.json: line 1, column 28: pilot 2 (item 1): total_score: 12345678901 is wider than "
         "the field's 10 characters"},
    };
    for (const auto& c : cases) expectRefused(c);
}

// Under a file-size limit below the file's size the backup cannot be made:
// the import says so and writes nothing, and its copy is gone.
TEST(HostileInputTest, AnImportUnderAFileSizeLimitMakesNoBackupAndWritesNothing) {
    testing_support::TempDir dir;
    chmod(dir.path().c_str(), 0755);
    testing_support::writeBytes(dir.file("HALLFAME"), e2e::sampleBytes());
    const std::string document = R"([{"number":1,"rank":2}])";
    testing_support::writeBytes(dir.file("doc.json"),
                                std::vector<uint8_t>(document.begin(), document.end()));
    std::string out, err;
    EXPECT_EQ(runBinary(dir.path(), "--import=doc.json", out, err,
                        std::string(bounded) + "prlimit --fsize=100 "),
              1);
    // The history cannot keep a version under the limit either, and says so after.
    const std::string refusal =
        "hofedit: cannot back up 'HALLFAME' to HALLFAME.BAK; nothing written\n";
    EXPECT_EQ(err.substr(0, refusal.size()), refusal);
    EXPECT_EQ(err.substr(refusal.size(), 31), "hofedit: no version of HALLFAME");
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    EXPECT_EQ(testing_support::namesIn(dir.path()),
              (std::vector<std::string>{"HALLFAME", "doc.json"}));
}

}  // namespace
