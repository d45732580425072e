// Start-up, the missing-file box, the backup, leaving, and failures ending in
// the report, driven through the scripted PC in a directory of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "RecordBytes.h"
#include "TempDir.h"
#include "app/HallOfFameEditor.h"
#include "app/RepeatedText.h"
#include "dos/FileLock.h"
#include "pc/Cp437.h"
#include "pc/ScriptedPc.h"

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;
namespace fs = std::filesystem;

namespace {

using app::repeated;

std::vector<uint8_t> sampleFile(std::size_t size = 258) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    return bytes;
}

class HallOfFameEditorTest : public ::testing::Test {
  protected:
    // Runs the editor to its end; false when the script ran out first.
    bool run() {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc);
        try {
            EXPECT_EQ(editor.run(), 0);
        } catch (const pc::ScriptExhausted&) {
            return false;
        }
        reportLine = editor.reportLine();
        failure = editor.failure();
        return true;
    }

    TempDir dir;
    pc::ScriptedPc pc;
    std::string reportLine;
    std::optional<failure::FatalError> failure;
};

TEST_F(HallOfFameEditorTest, MissingFileShowsTheBoxAndAnyKeyEnds) {
    writeBytes(dir.file("HALLFAME.DAT"), sampleFile());  // an extension does not count
    pc.later().type(pc::Key::F11);
    ASSERT_TRUE(run());
    ASSERT_EQ(pc.frames.size(), 1u);
    const auto& shown = pc.frames[0];
    const std::string blank = "╠╣" + std::string(48, ' ') + "╠╣";
    const std::string box[] = {
        "╔" + repeated("╦", 50) + "╗",
        "╠╬" + repeated("╩", 48) + "╬╣",
        blank,
        "╠╣  Skyreachvanguard Hall of Fame Editor - ERROR  ╠╣",
        blank,
        "╠╣     Hall of Fame File (HALLFAME) Not Found !!  ╠╣",
        blank,
        "╠╣  Program Aborted                               ╠╣",
        blank,
        "╠╬" + repeated("╦", 16) + repeated("═", 15) + repeated("╦", 17) + "╬╣",
        "╚" + repeated("╩", 16) + "╝ Press any Key ╚" + repeated("╩", 17) + "╝",
    };
    for (int row = 1; row <= 25; ++row) {
        const std::string expected =
            row >= 8 && row <= 18 ? std::string(13, ' ') + box[row - 8] + std::string(15, ' ')
                                  : std::string(80, ' ');
        EXPECT_EQ(shown.rowText(row), expected) << "row " << row;
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(shown.attributeAt(row, column), 0x07);
    }
    // After the key: cleared again in the start-up colours.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc.rowText(row), std::string(80, ' '));
    EXPECT_EQ(testing_support::namesIn(dir.path()),
              std::vector<std::string>{"HALLFAME.DAT"});  // no backup, nothing created
}

TEST_F(HallOfFameEditorTest, EscClosesAndLeavesABlueScreen) {
    writeBytes(dir.file("HALLFAME"), sampleFile(300));
    pc.typeText(" ").type(pc::Key::Esc);
    ASSERT_TRUE(run());
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(pc.rowText(row), std::string(80, ' '));
        EXPECT_EQ(pc.attributeAt(row, 40), 0x1F);
    }
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), sampleFile(300));
}

TEST_F(HallOfFameEditorTest, BackupIsAnExactCopyMadeAtStart) {
    writeBytes(dir.file("HALLFAME"), sampleFile(300));
    writeBytes(dir.file("HALLFAME.BAK"), {1, 2, 3});
    pc.type(pc::Key::Esc);
    ASSERT_TRUE(run());
    EXPECT_EQ(readBytes(dir.file("HALLFAME.BAK")), sampleFile(300));
    const std::vector<std::string> expected{"HALLFAME", "HALLFAME.BAK"};
    EXPECT_EQ(testing_support::namesIn(dir.path()), expected);  // no temporary left
}

TEST_F(HallOfFameEditorTest, NamesMatchWithoutRegardToCase) {
    // The entry found is the one opened and backed up; no second file appears.
    writeBytes(dir.file("HallFame"), sampleFile());
    writeBytes(dir.file("hallfame.bak"), {9});
    pc.type(pc::Key::Esc);
    ASSERT_TRUE(run());
    const std::vector<std::string> expected{"HallFame", "hallfame.bak"};
    EXPECT_EQ(testing_support::namesIn(dir.path()), expected);
    EXPECT_EQ(readBytes(dir.file("hallfame.bak")), sampleFile());
}

TEST_F(HallOfFameEditorTest, BackupReplacesASymbolicLinkInsteadOfFollowingIt) {
    writeBytes(dir.file("HALLFAME"), sampleFile());
    writeBytes(dir.file("precious"), {7, 7, 7});
    ASSERT_EQ(symlink("precious", dir.file("HALLFAME.BAK").c_str()), 0);
    pc.type(pc::Key::Esc);
    ASSERT_TRUE(run());
    EXPECT_FALSE(fs::is_symlink(dir.file("HALLFAME.BAK")));
    EXPECT_EQ(readBytes(dir.file("HALLFAME.BAK")), sampleFile());
    const std::vector<uint8_t> untouched{7, 7, 7};
    EXPECT_EQ(readBytes(dir.file("precious")), untouched);
}

TEST_F(HallOfFameEditorTest, ShortFileReadsZerosBeyondItsEnd) {
    std::vector<uint8_t> bytes = sampleFile(100);
    writeBytes(dir.file("HALLFAME"), bytes);
    pc.typeText("   ");  // to pilot 4, whose record starts at byte 98
    testing_support::ScopedChdir in(dir.path());
    {
        // Gone before the next one starts, with the file and its lock.
        app::HallOfFameEditor editor(pc);
        EXPECT_THROW(editor.run(), pc::ScriptExhausted);
    }
    // Bytes 98-99 are the first two name characters; the zeros end the name there.
    const std::string name = std::string{char(bytes[98]), char(bytes[99])} + std::string(20, ' ');
    EXPECT_EQ(pc.cellsText(5, 25, 22), name);
    EXPECT_EQ(pc.cellsText(21, 25, 10), "0         ");
    pc::ScriptedPc fifth;
    fifth.typeText("    ");
    app::HallOfFameEditor again(fifth);
    EXPECT_THROW(again.run(), pc::ScriptExhausted);
    const int rows[] = {6, 9, 10, 13, 14, 15, 16, 17, 19, 20};
    for (int row : rows) EXPECT_EQ(fifth.cellsText(row, 25, 1), "0") << "row " << row;
    EXPECT_EQ(fifth.cellsText(22, 25, 5), "0    ");
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), bytes);  // browsing changes nothing
}

TEST_F(HallOfFameEditorTest, DirectoryInPlaceOfTheFileEndsInTheReport) {
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    pc.type(pc::Key::Esc).later().type(pc::Key::Enter);
    ASSERT_TRUE(run());
    EXPECT_TRUE(std::regex_match(reportLine,
                                 std::regex("Path/File access error in module ZOLVANE  at address "
                                            "[0-9A-F]{4}:[0-9A-F]{4}")))
        << reportLine;
    // The report stands on the (black) screen, the prompt below it.
    std::string screenText;
    for (int row = 1; row <= 25; ++row) screenText += pc.rowText(row) + "\n";
    EXPECT_NE(screenText.find(reportLine), std::string::npos) << screenText;
    EXPECT_NE(screenText.find("Hit any key to return to system"), std::string::npos);
    EXPECT_EQ(pc.pauses.size(), 1u);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause(), failure::Cause::directory);
}

TEST_F(HallOfFameEditorTest, RedirectedOutputGetsTheReportAndNoKeyIsAwaited) {
    ASSERT_EQ(mkdir(dir.file("HALLFAME").c_str(), 0755), 0);
    pc.stdoutConsole = false;
    ASSERT_TRUE(run());  // the script is empty: waiting for a key would throw
    EXPECT_EQ(pc.redirectedOutput, "\r\n" + reportLine + "\r\n");
}

// A second editor on a file that one already edits: refused as DOS refused
// an open that file sharing forbade, before it replaces the first one's backup.
TEST_F(HallOfFameEditorTest, ASecondEditorOnTheFileEndsInTheReportWithoutABackup) {
    writeBytes(dir.file("HALLFAME"), sampleFile());
    dos::FileLock first;
    ASSERT_EQ(first.takeExclusive(dir.file("HALLFAME")), dos::FileLock::Outcome::taken);
    pc.type(pc::Key::Esc).later().type(pc::Key::Enter);
    ASSERT_TRUE(run());
    EXPECT_EQ(reportLine, "Permission denied in module ZOLVANE  at address 1A2F:0043");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause(), failure::Cause::heldByAnotherHofedit);
    EXPECT_EQ(failure->process(), getpid());
    EXPECT_EQ(testing_support::namesIn(dir.path()), std::vector<std::string>{"HALLFAME"});
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), sampleFile());
}

}  // namespace

// The start's version and backup are made aside; a slow history must not let a
// save at once overtake them: the version is kept, then the backup made, both
// of the file as it was found, before the first byte of it is written.
TEST_F(HallOfFameEditorTest, ASaveRightAfterStartFindsTheBackupComplete) {
    struct SlowKeeper : app::VersionKeeper {
        void keep(const std::string& path, std::optional<dos::FileIdentity>) override {
            kept.push_back(readBytes(path));
        }
        std::function<void()> keepLater(const std::string& path,
                                        std::optional<dos::FileIdentity>) override {
            return [this, read = readBytes(path),
                    backup = fs::path(path).parent_path() / "HALLFAME.BAK"] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a slow disk
                backupWhenKept = readBytes(backup);
                kept.push_back(read);
            };
        }
        std::vector<std::vector<uint8_t>> kept;
        std::vector<uint8_t> backupWhenKept;
    } keeper;
    const auto found = testing_support::hallOfFame(
        {testing_support::recordBytes(std::string("JOHN SMITH\0", 11), 5000, 300, 3, 0x15, 2, 1)});
    writeBytes(dir.file("HALLFAME"), found);
    writeBytes(dir.file("HALLFAME.BAK"), {1, 2, 3});
    pc.later().typeText("e");
    pc.later().type(pc::Key::End, {.ctrl = true});
    pc.later().typeText("ZED");
    pc.later().type(pc::Key::F1);
    pc.later().type(pc::Key::Esc);
    {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc, dos::FileCalls::system(), keeper);
        EXPECT_EQ(editor.run(), 0);
        EXPECT_EQ(editor.reportLine(), "");
    }
    ASSERT_EQ(keeper.kept.size(), 2u);
    EXPECT_EQ(keeper.kept[0], found);
    EXPECT_EQ(keeper.backupWhenKept, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(readBytes(dir.file("HALLFAME.BAK")), found);
    const auto saved = readBytes(dir.file("HALLFAME"));
    EXPECT_NE(saved, found);
    EXPECT_EQ(keeper.kept[1], saved);
    const std::vector<std::string> expected{"HALLFAME", "HALLFAME.BAK"};
    EXPECT_EQ(testing_support::namesIn(dir.path()), expected);  // no temporary left
}

namespace {

// The save log hears of each pilot F1 wrote, once its record is on the disk,
// and of nothing else: not of a form left with Esc, nor of browsing.
TEST_F(HallOfFameEditorTest, TheSaveLogHearsOfEachSaveOnceWritten) {
    struct Log : app::SaveLog {
        explicit Log(const TempDir& dir) : dir(dir) {}
        void saved(int number, const app::PilotRecord& record) override {
            const auto bytes = readBytes(dir.file("HALLFAME"));
            const auto start = bytes.begin() + app::PilotRecord::filePosition(number) - 1;
            onDisk.push_back(
                std::equal(start, start + app::PilotRecord::size, record.toBytes().begin()));
            numbers.push_back(number);
            names.emplace_back(record.name.begin(), record.name.end());
        }
        const TempDir& dir;
        std::vector<int> numbers;
        std::vector<std::string> names;
        std::vector<bool> onDisk;
    } log(dir);
    writeBytes(dir.file("HALLFAME"),
               testing_support::hallOfFame({testing_support::recordBytes(
                   std::string("JOHN SMITH\0", 11), 5000, 300, 3, 0x15, 2, 1)}));
    const auto keys = [&](std::string_view text) {
        for (const char c : text) pc.later().typeText(std::string(1, c));
    };
    keys("e");
    pc.later().type(pc::Key::End, {.ctrl = true});
    keys("ZED");
    pc.later().type(pc::Key::F1);  // pilot 1 saved
    keys(" e");
    pc.later().type(pc::Key::Esc);  // pilot 2's form left unsaved
    keys("  e");
    pc.later().type(pc::Key::F1);  // pilot 4 saved as it was
    keys("e");
    pc.later().type(pc::Key::F1);  // and again
    pc.later().type(pc::Key::Esc);
    {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc, dos::FileCalls::system(), app::VersionKeeper::none(), log);
        EXPECT_EQ(editor.run(), 0);
    }
    EXPECT_EQ(log.numbers, (std::vector<int>{1, 4, 4}));
    EXPECT_EQ(log.onDisk, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(log.names.size(), 3u);
    EXPECT_EQ(log.names[0].substr(0, 4), std::string("ZED\0", 4));
}

}  // namespace
