// What the program says on standard error once the editor's screen is gone:
// the saves, a short file, the report's cause and what to do about it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"
#include "cli/FailureCause.h"
#include "program/Program.h"

namespace {

using failure::Cause;

// A platform whose editor run ends as the test says.
class EndingPlatform final : public program::Platform {
  public:
    explicit EndingPlatform(program::EditorEnd end) : end_(std::move(end)) {}
    // Options and history keeper go unused. Each call returns a copy of the same end, so the tests
    // exercise what runProgram makes of an end, not how an editor reaches it.
    program::EditorEnd runEditor(const cli::Options&, program::HistoryKeeper&) override {
        return end_;
    }

  private:
    program::EditorEnd end_;
};

// The locale's character set decides the dash; the test's is UTF-8.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* before = std::getenv("LC_ALL");
        // Copied at once, because the pointer from getenv may no longer hold after the setenv
        // below.
        if (before) previousLocale_ = before;
        setenv("LC_ALL", "C.UTF-8", 1);
        // For the cases that pass game as the DIRECTORY argument. No HALLFAME is put in it: the
        // sizes in the messages come from the EditorEnd.
        ASSERT_EQ(mkdir(dir.file("game").c_str(), 0755), 0);
    }
    void TearDown() override {
        if (previousLocale_)
            setenv("LC_ALL", previousLocale_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

    // Runs the program on the end given, with these arguments; the status and
    // what went to standard error.
    std::pair<int, std::string> run(const program::EditorEnd& end,
                                    std::vector<std::string> arguments) {
        // The argument game is a relative path, so the run has to start in the folder where SetUp
        // made it.
        testing_support::ScopedChdir in(dir.path());
        arguments.insert(arguments.begin(), "hofedit");
        std::vector<char*> argv;
        // These pointers lead into the strings of arguments, so that vector must not change from
        // here until the run is over; the program's name is inserted beforehand for that reason.
        for (auto& argument : arguments) argv.push_back(argument.data());
        // By C's convention argv[argc] is null; the count passed on is that of arguments, which
        // leaves this entry out.
        argv.push_back(nullptr);
        EndingPlatform platform(end);
        testing::internal::CaptureStderr();
        const int status =
            program::runProgram(static_cast<int>(arguments.size()), argv.data(), platform);
        // Ends the capture as well as reading it. Only one capture of standard error may be open
        // at a time, so the next run depends on this call.
        return {status, testing::internal::GetCapturedStderr()};
    }

    testing_support::TempDir dir;
    // Empty when LC_ALL was not set before the test; TearDown then removes the variable, since one
    // set to an empty text is not the same as none.
    std::optional<std::string> previousLocale_;
};

// Both sizes start equal, as when no save has changed the file; a case where it grew raises size
// alone afterwards.
program::EditorEnd opened(long long size) {
    program::EditorEnd end;
    end.hallOfFamePath = "HALLFAME";
    end.sizeWhenOpened = end.size = size;
    return end;
}

// Starts from a file of full size, 258 bytes, so that no line about a short file mixes with the
// report.
program::EditorEnd reported(int message, failure::ErrorLocation at, Cause cause, long process = 0) {
    program::EditorEnd end = opened(258);
    end.failure = failure::FatalError(message, at, cause, process);
    end.reportOnScreen = true;
    char address[16];
    // Two groups of four hex digits, the colon and the final null take 10 of the 16 bytes:
    // {0x1A2F, 0x0043} gives 1A2F:0043.
    std::snprintf(address, sizeof address, "%04X:%04X", at.segment, at.offset);
    // The expected texts repeat this line to the letter, the two spaces before "at" included, and
    // add the cause after a colon when there is one.
    end.reportLine = std::string(end.failure->what()) + " in module ZOLVANE  at address " + address;
    return end;
}

TEST_F(ProgramTest, AfterTheRunEachLineSaysWhatHappened) {
    namespace message = failure::message;
    program::EditorEnd twoSaved = opened(258);
    // The second pilot has no name, and its line must then do without the parentheses.
    twoSaved.saved = {{2, "Ines Marlowe", "07:13"}, {5, "", "07:20"}};
    program::EditorEnd grown = opened(10);
    // Eight pilots share the bytes from 2 to 258, 32 each, so pilot 1's record ends at 2 + 32 =
    // 34. The differing sizes turn the message to the past tense.
    grown.size = 34;
    grown.saved = {{1, "Zed", "23:59"}};
    program::EditorEnd redirected =
        reported(message::pathFileAccessError, {0x1A2F, 0x0127}, Cause::unknown);
    // With no report on screen and no cause known nothing is said, whereas the same unknown cause
    // with a report on screen still repeats the report line.
    redirected.reportOnScreen = false;
    const struct {
        std::string name;
        program::EditorEnd end;
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {"nothing saved", opened(258), {}, ""},
        {"two pilots saved",
         twoSaved,
         {},
         "hofedit: saved pilot 2 (Ines Marlowe) at 07:13\nhofedit: saved pilot 5 at 07:20\n"},
        {"a short file",
         opened(10),
         {},
         "hofedit: HALLFAME is 10 bytes; a full hall of fame is 258 (pilots 1–8 from offset 2); "
         "what is missing reads as zeros\n"},
        {"a short file that a save made longer",
         grown,
         {"game"},
         "hofedit: game/HALLFAME was 10 bytes (34 now, after the saves); a full hall of fame is "
         "258 (pilots 1–8 from offset 2); what was missing read as zeros\n"
         "hofedit: saved pilot 1 (Zed) at 23:59\n"},
        {"an empty file",
         opened(0),
         {},
         "hofedit: HALLFAME is 0 bytes; a full hall of fame is 258 (pilots 1–8 from offset 2); "
         "what is missing reads as zeros\n"},
        {"a longer file", opened(300), {}, ""},
        {"another hofedit's lock",
         reported(message::permissionDenied, {0x1A2F, 0x0043}, Cause::heldByAnotherHofedit, 32676),
         {},
         "hofedit: Permission denied in module ZOLVANE  at address 1A2F:0043: 'HALLFAME' is locked "
         "by another hofedit (process 32676); leave that one first, then start hofedit again\n"},
        {"a directory",
         reported(message::pathFileAccessError, {0x1A2F, 0x0043}, Cause::directory),
         {"game"},
         "hofedit: Path/File access error in module ZOLVANE  at address 1A2F:0043: "
         "'game/HALLFAME' is a directory, not the game's file; start hofedit in the game's "
         "folder, or give that folder as DIRECTORY\n"},
        {"a full disk",
         reported(message::diskFull, {0x1A2F, 0x0127}, Cause::diskFull),
         {},
         "hofedit: Disk full in module ZOLVANE  at address 1A2F:0127: the disk that holds "
         "'HALLFAME' is full; the pilot's record is as it was; make room on it, then save the "
         "pilot again\n"},
        {"a cause unknown",
         reported(message::deviceIoError, {0x1A2F, 0x0127}, Cause::unknown),
         {},
         "hofedit: Device I/O error in module ZOLVANE  at address 1A2F:0127\n"},
        {"the report sent elsewhere, its cause unknown", redirected, {}, ""},
    };
    for (const auto& c : cases) {
        const auto [status, said] = run(c.end, c.arguments);
        // A reported failure also ends with status 0 here, so only the text tells these cases
        // apart.
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(said, c.said) << c.name;
    }
}

// A run that a signal ended still says what it saved before it goes.
TEST_F(ProgramTest, ARunEndedByASignalStillSaysWhatItSaved) {
    program::EditorEnd end = opened(258);
    end.saved = {{3, "Ace", "10:00"}};
    end.signal = 15;
    const auto [status, said] = run(end, {});
    // The shell's convention for a process that a signal ended: 128 + 15 = 143.
    EXPECT_EQ(status, 128 + 15);
    EXPECT_EQ(said, "hofedit: saved pilot 3 (Ace) at 10:00\n");
}

// Every cause that can be known has its words and its remedy.
TEST(FailureCauseTest, EveryKnownCauseIsSaidWithWhatToDo) {
    // Walks the enumerators by number, so they must stay consecutive, with renamedOrRemoved last;
    // a cause added after it would go untested.
    for (int cause = static_cast<int>(Cause::unknown) + 1;
         cause <= static_cast<int>(Cause::renamedOrRemoved); ++cause) {
        const failure::FatalError error(failure::message::permissionDenied, {0, 0},
                                        static_cast<Cause>(cause));
        const std::string said = cli::causeAndRemedy(error, "'HALLFAME'");
        EXPECT_NE(said.find("'HALLFAME'"), std::string::npos) << cause;
        // causeOf gives the cause without the remedy, so more than ten further characters must
        // follow it. This catches a remedy left empty, not one that is wrong.
        EXPECT_GT(said.size(), cli::causeOf(error, "'HALLFAME'").size() + 10) << cause;
    }
    // Made without a cause, the error counts as unknown and gets no text at all, not even the
    // file's name.
    const failure::FatalError unknown(failure::message::permissionDenied, {0, 0});
    EXPECT_EQ(cli::causeAndRemedy(unknown, "'HALLFAME'"), "");
}

}  // namespace
