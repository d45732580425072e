// --restore's write through the file calls: a refused write is said in the
// words of the system's code, and a write that takes nothing as a full disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TempDir.h"
#include "cli/Failure.h"
#include "cli/RestoredFile.h"

namespace {

// The system's calls, with every write answered as a test says.
class WritingCalls final : public dos::FileCalls {
  public:
    explicit WritingCalls(ssize_t put, int error) : put_(put), error_(error) {}
    ssize_t pwrite(int, const void*, size_t, off_t) override {
        errno = error_;
        return put_;
    }

  private:
    ssize_t put_;
    int error_;
};

TEST(RestoredFileTest, ARefusedWriteIsSaidInTheSystemsWordsAndLeavesTheFile) {
    const struct {
        const char* what;
        ssize_t put;
        int error;
        std::string reason;
    } cases[] = {
        {"refused", -1, EIO, std::strerror(EIO)},
        {"nothing taken", 0, 0, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const std::vector<uint8_t> before{1, 2, 3};
        testing_support::writeBytes(dir.file("HALLFAME"), before);
        WritingCalls calls(c.put, c.error);
        std::string failure = "(no failure)";
        try {
            cli::RestoredFile file(dir.file("HALLFAME"), "HALLFAME", true, calls);
            file.replaceContents("new contents");
        } catch (const cli::Failure& refused) {
            failure = refused.what();
        }
        EXPECT_EQ(failure, "cannot restore 'HALLFAME': " + c.reason);
        EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), before);
    }
}

}  // namespace
