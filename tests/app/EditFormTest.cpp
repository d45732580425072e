// The edit form on the scripted PC: field order, validation with the chirp,
// Esc and F1, and the bytes that reach the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RecordBytes.h"
#include "TempDir.h"
#include "app/HallOfFameEditor.h"
#include "failure/FatalError.h"
#include "pc/ScriptedPc.h"

using testing_support::readBytes;
using testing_support::recordBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

constexpr uint8_t editing = 0x71, shown = 0x1F;
constexpr int chirpTones = 11;

// Runs an action once, the first time the program waits for a key while the
// form edits its first field: what happens to the file while a user types.
class FormPc : public pc::ScriptedPc {
  public:
    std::function<void()> onceTheFormWaits;

  protected:
    void collectKeys(bool wait) override {
        if (wait && onceTheFormWaits && video().attribute(0, 4, 24) == editing)
            std::exchange(onceTheFormWaits, nullptr)();
        ScriptedPc::collectKeys(wait);
    }
};

class EditFormTest : public ::testing::Test {
  public:
    void useFile(std::vector<uint8_t> bytes) {
        original = std::move(bytes);
        writeBytes(dir.file("HALLFAME"), original);
    }
    void useFirstPilot(const std::vector<uint8_t>& record) {
        useFile(testing_support::hallOfFame({record}));
    }

    // Runs until the script is used up.
    void run() {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc);
        try {
            editor.run();
            reportLine = editor.reportLine();
        } catch (const pc::ScriptExhausted&) {
        }
    }
    // Keys typed after the program has shown what they answer.
    EditFormTest& then(pc::Key key, pc::Modifiers modifiers = {}) {
        pc.later().type(key, modifiers);
        return *this;
    }
    EditFormTest& thenText(const std::string& text) {
        pc.later().typeText(text);
        return *this;
    }
    // The field (row) painted blue on grey in a frame.
    static int editedRow(const pc::ScriptedPc::Frame& frame) {
        int found = 0;
        for (int row = 5; row <= 22; ++row) {
            if (frame.attributeAt(row, 25) == editing) {
                EXPECT_EQ(found, 0) << "two fields painted";
                found = row;
            }
        }
        return found;
    }
    std::vector<uint8_t> recordOnDisk(int pilot = 1) const {
        const auto bytes = readBytes(dir.file("HALLFAME"));
        const auto start = bytes.begin() + 2 + 32 * (pilot - 1);
        return {start, start + 32};
    }
    int chirps() const { return static_cast<int>(pc.queuedFrequencies().size()); }

    TempDir dir;
    pc::ScriptedPc pc;
    std::vector<uint8_t> original;
    std::string reportLine;
};

const auto plainPilot = recordBytes(std::string("JOHN SMITH\0", 11), 5000, 300, 3, 0x15, 2, 1);

TEST_F(EditFormTest, FooterAndFirstFieldWhenTheFormOpens) {
    useFirstPilot(plainPilot);
    pc.later().typeText("e");
    run();
    ASSERT_EQ(pc.frames.size(), 2u);
    const auto& frame = pc.frames[1];
    EXPECT_EQ(frame.rowText(25), std::string(11, ' ') +
                                     " F1 - Save Pilot     ESC - No Save      ↑↓ - Next Field " +
                                     std::string(13, ' '));
    for (int column = 12; column <= 67; ++column) EXPECT_EQ(frame.attributeAt(25, column), 0x71);
    EXPECT_EQ(editedRow(frame), 5);
    for (int column = 25; column < 47; ++column) EXPECT_EQ(frame.attributeAt(5, column), editing);
    EXPECT_EQ(frame.attributeAt(5, 47), 0x17);
}

TEST_F(EditFormTest, UpAndDownWalkTheThirteenFieldsAndWrap) {
    useFirstPilot(plainPilot);
    pc.later().typeText("e");
    then(pc::Key::Up).then(pc::Key::Down).then(pc::Key::Down);
    for (int i = 0; i < 12; ++i) then(pc::Key::Down);
    then(pc::Key::Enter).then(pc::Key::PageUp).then(pc::Key::F2);
    run();
    const std::vector<int> expected{0,  5,  22, 5,  6,  9,  10, 13, 14, 15,
                                    16, 17, 19, 20, 21, 22, 5,  5,  5,  5};
    ASSERT_EQ(pc.frames.size(), expected.size());
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_EQ(editedRow(pc.frames[i]), expected[i]) << "frame " << i;
    EXPECT_EQ(chirps(), 0);  // every text in range: the validation is silent
}

TEST_F(EditFormTest, NameLeftUnchangedWithRankNineGivesSixOneChirpAndTheNameAgain) {
    useFirstPilot(recordBytes(std::string("JOHN SMITH\0", 11), 5000, 300, 9, 0x15, 2, 1));
    pc.later().typeText("e");
    then(pc::Key::Down).then(pc::Key::Down);
    run();
    EXPECT_EQ(chirps(), chirpTones);
    ASSERT_EQ(pc.frames.size(), 4u);
    EXPECT_EQ(editedRow(pc.frames[2]), 5);                  // Down was dropped: the name again
    EXPECT_EQ(pc.frames[2].rowText(6).substr(24, 1), "9");  // not shown until visited
    EXPECT_EQ(editedRow(pc.frames[3]), 6);
    EXPECT_EQ(pc.frames[3].rowText(6).substr(24, 1), "6");
}

TEST_F(EditFormTest, SeveralCorrectionsGiveOneChirp) {
    useFirstPilot(recordBytes(std::string("JOHN\0", 5), -5, 300, 9, 0x15, 7, 8));
    pc.later().typeText("e");
    then(pc::Key::Enter);
    run();
    EXPECT_EQ(chirps(), chirpTones);
    const auto frequencies = pc.queuedFrequencies();
    for (int i = 0; i < chirpTones; ++i) EXPECT_EQ(frequencies[i], 1000 + 100 * i);
}

struct ScoreCase {
    const char* what;
    int field;          // 12 total score, 13 best mission
    std::string typed;  // after Ctrl-End has emptied the field
    std::string shown;  // the field's text on screen after the validation
    bool chirp;
    std::vector<uint8_t> saved;  // the number's bytes in the record after F1
};

class ScoreTest : public EditFormTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(ScoreTest, ValidatedAndSaved) {
    const ScoreCase& c = GetParam();
    useFirstPilot(plainPilot);
    pc.later().typeText("e");
    for (int i = 1; i < c.field; ++i) then(pc::Key::Down);
    then(pc::Key::End, {.ctrl = true}).thenText(c.typed).then(pc::Key::Enter);
    then(pc::Key::F1).then(pc::Key::Esc);
    run();
    EXPECT_EQ(chirps(), c.chirp ? chirpTones : 0);
    const int row = c.field == 12 ? 21 : 22;
    const int width = c.field == 12 ? 10 : 5;
    // The frame after Enter: the field visited again (chirp) or the same field kept.
    const auto& afterEnter = pc.frames[pc.frames.size() - 2];
    EXPECT_EQ(afterEnter.rowText(row).substr(24, width), c.shown);
    const auto record = recordOnDisk();
    const std::vector<uint8_t> number(record.begin() + (c.field == 12 ? 22 : 26),
                                      record.begin() + (c.field == 12 ? 26 : 28));
    EXPECT_EQ(number, c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreTest,
    ::testing::Values(
        ScoreCase{"spaces between digits", 12, "1 2 3", "123       ", false, {123, 0, 0, 0}},
        ScoreCase{"leading zeros", 12, "0000000042", "42        ", false, {42, 0, 0, 0}},
        ScoreCase{"largest", 12, "2147483647", "2147483647", false, {0xFF, 0xFF, 0xFF, 0x7F}},
        ScoreCase{"one too many", 12, "2147483648", "2147483647", true, {0xFF, 0xFF, 0xFF, 0x7F}},
        ScoreCase{"a sign fails the scan", 12, "-7", "2147483647", true, {0xFF, 0xFF, 0xFF, 0x7F}},
        ScoreCase{"best mission too big", 13, "32768", "32767", true, {0xFF, 0x7F}},
        ScoreCase{"a point fails the scan", 13, "1.5", "32767", true, {0xFF, 0x7F}},
        ScoreCase{"blank becomes zero", 13, "", "0    ", false, {0, 0}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(EditFormTest, NegativeScoreFromTheFileIsReplacedAtTheFirstChange) {
    useFirstPilot(recordBytes(std::string("JOHN SMITH\0", 11), -5, 300, 3, 0x15, 2, 1));
    pc.later().typeText("e");
    // The first Down is dropped for the correction; eleven more reach the score.
    for (int i = 0; i < 12; ++i) then(pc::Key::Down);
    run();
    EXPECT_EQ(chirps(), chirpTones);
    // The correction shows when the score field is visited.
    EXPECT_EQ(pc.frames.back().rowText(21).substr(24, 10), "2147483647");
}

TEST_F(EditFormTest, EscDropsEveryChangeSinceTheFormOpened) {
    useFirstPilot(plainPilot);
    pc.later().typeText("e");
    thenText("JANE").then(pc::Key::Down).thenText("5").then(pc::Key::Down).then(pc::Key::Esc);
    run();
    const auto& last = pc.frames.back();
    EXPECT_EQ(last.rowText(5).substr(24, 22), "JOHN SMITH            ");
    EXPECT_EQ(last.rowText(6).substr(24, 1), "3");
    EXPECT_EQ(last.attributeAt(5, 25), shown);
    EXPECT_EQ(last.rowText(25).substr(11, 56),
              " ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot ");
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), original);
}

TEST_F(EditFormTest, F1WritesExactlyTheRecordOfThePilotOnScreen) {
    // Pilot 2, with bit 7 of the flags set and a rank of 15 that was never checked.
    useFile(testing_support::hallOfFame(
        {plainPilot, recordBytes(std::string("OLD NAME\0", 9), 77, 66, 15, 0x80 | 0x21, 4, 3)}));
    pc.later().typeText(" ");
    pc.later().typeText("e");
    thenText("Ace").then(pc::Key::Down);                                        // "Ace NAME"
    then(pc::Key::Down).thenText("1");                                          // retired
    then(pc::Key::Down).then(pc::Key::Down).then(pc::Key::Down).thenText("1");  // flying cross
    then(pc::Key::F1).then(pc::Key::Esc);
    run();
    std::vector<uint8_t> expected = original;
    const auto record = recordBytes(std::string("Ace NAME\0             ", 22), 77, 66, 15,
                                    0x40 | 0x20 | 0x02 | 0x01, 4, 3);
    std::copy(record.begin(), record.end(), expected.begin() + 34);
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), expected);
    EXPECT_EQ(chirps(), 0);
}

TEST_F(EditFormTest, SavingAnUnchangedPilotStillEndsItsName) {
    useFirstPilot(recordBytes("EIGHTCHR", 1, 2, 3, 0, 0, 0));  // no code 0 in the file
    pc.later().typeText("e");
    then(pc::Key::F1).then(pc::Key::Esc);
    run();
    const auto record = recordOnDisk();
    EXPECT_EQ(std::string(record.begin(), record.begin() + 22),
              std::string("EIGHTCHR\0             ", 22));
}

TEST_F(EditFormTest, RankOfThreeHundredEndsTheProgramAndKeepsTheOldRecord) {
    useFirstPilot(recordBytes(std::string("JOHN SMITH\0", 11), 5000, 300, 255, 0x15, 2, 1));
    pc.later().typeText("e");
    then(pc::Key::Down).thenText("300").then(pc::Key::F1).then(pc::Key::Enter);
    run();
    EXPECT_NE(reportLine.find("Illegal function call"), std::string::npos) << reportLine;
    EXPECT_EQ(readBytes(dir.file("HALLFAME")), original);
}

TEST_F(EditFormTest, TypedAccentedLettersAreStoredAsTheirPcCodes) {
    useFirstPilot(plainPilot);
    pc.later().typeText("e");
    pc.later().type(pc::BiosKey{0, 0x82});  // é as the terminal types it
    then(pc::Key::F1).then(pc::Key::Esc);
    run();
    EXPECT_EQ(recordOnDisk()[0], 0x82);
    EXPECT_EQ(pc.frames.back().rowText(5).substr(24, 4), "éOH");  // é is two bytes of UTF-8
}

// The file deleted, or another renamed over it, while the form is open: F1
// ends in the report rather than in a save nobody will find, and the file
// that stands under the name now keeps its bytes.
TEST_F(EditFormTest, F1AfterTheFileVanishedOrWasReplacedEndsInTheReport) {
    const struct {
        const char* what;
        bool replaced;
        int message;
    } cases[] = {
        {"deleted", false, failure::message::pathNotFound},
        {"renamed over", true, failure::message::pathFileAccessError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const std::vector<uint8_t> other{1, 2, 3};
        writeBytes(here.file("HALLFAME"), testing_support::hallOfFame({plainPilot}));
        FormPc typing;
        typing.onceTheFormWaits = [&] {
            if (c.replaced) {
                writeBytes(here.file("OTHER"), other);
                ASSERT_EQ(std::rename(here.file("OTHER").c_str(), here.file("HALLFAME").c_str()),
                          0);
            } else {
                ASSERT_EQ(std::remove(here.file("HALLFAME").c_str()), 0);
            }
        };
        typing.later().typeText("e").later().typeText("X").later().type(pc::Key::F1);
        typing.later().type(pc::Key::Enter);
        std::string report;
        {
            testing_support::ScopedChdir in(here.path());
            app::HallOfFameEditor editor(typing);
            ASSERT_NO_THROW(editor.run());
            report = editor.reportLine();
        }
        EXPECT_EQ(report.rfind(failure::messageText(c.message) + " in module", 0), 0u) << report;
        if (c.replaced) {
            EXPECT_EQ(readBytes(here.file("HALLFAME")), other);
        } else {
            EXPECT_FALSE(std::filesystem::exists(here.file("HALLFAME")));
        }
        EXPECT_EQ(readBytes(here.file("HALLFAME.BAK")), testing_support::hallOfFame({plainPilot}));
    }
}

}  // namespace
