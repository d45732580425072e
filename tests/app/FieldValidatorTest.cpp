/*
 * Puts bad and borderline texts into an otherwise valid pilot form and checks the outcome in three
 * places: the texts left in the form, the record of what was changed, and the screen. The
 * fixture's run() lets the validator edit the form in place, then hands the returned correction to
 * the edit form for drawing, so rules and drawing are tested as one path. A table drives that path
 * with one faulty field per row; two more tests take a wholly valid form and one with several
 * faults. The correction chirp is tested apart, by its tones.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Escaped.h"
#include "app/CorrectionChirp.h"
#include "app/EditForm.h"
#include "app/FieldValidator.h"
#include "pc/ScriptedPc.h"
#include "screen/TextConsole.h"

namespace {

using namespace std::string_literals;
using testing_support::shown;

// Counted from 1, as the console and cellsText count them; setCell counts from 0, which is why 1
// is taken off wherever it is called.
constexpr int scoreRow = 21, missionRow = 22, valueColumn = 25;
// Background 1 in the high four bits and foreground 15 in the low four, the same pair that run()
// sets with setColor(15, 1).
constexpr uint8_t whiteOnBlue = 0x1F;

// A form every check passes unchanged.
app::PilotForm validForm() {
    app::PilotForm form;
    // Eight characters, the code 0 and 13 blanks fill the 22 places of the name.
    form.nameText = "JANE DOE"s + '\0' + std::string(13, ' ');
    form.rankText = "15";
    form.retiredText = "1";
    form.deadText = "0";
    form.airmansMedalText = "1";
    form.flyingCrossText = "0";
    form.silverStarText = "1";
    form.airForceCrossText = "0";
    form.medalOfHonorText = "1";
    form.difficultyText = "4";
    form.theaterText = "0";
    // Both scores are already left-aligned and filled with blanks to their widths of 10 and 5, so
    // rebuilding them gives the same text and no change is recorded.
    form.totalScoreText = "123456    ";
    form.bestMissionText = "789  ";
    return form;
}

struct Validation : ::testing::Test {
    pc::ScriptedPc pc;
    screen::TextConsole console{pc};
    app::PilotForm form = validForm();
    app::FormCorrection correction;

    // The check, then what the edit form draws of it.
    void run() {
        // The colour must be set before drawing, because the expected cells are compared with
        // their attributes and not by character alone.
        console.setColor(15, 1);
        correction = app::FieldValidator(form);
        app::EditForm::showCorrection(console, correction);
    }
};

struct Case {
    const char* label;
    int field;
    std::string text;
    std::string expected;
    // Tells whether the chirp is due, which is not the same as a changed text: "0000000042"
    // becomes "42" with blanks, yet nothing is counted as corrected.
    bool corrected;
    // What the edit form reprints of a score field; nullopt: nothing at all.
    std::optional<std::string> printed = std::nullopt;
};

// Built by count, since a literal "\0" turned into a string would stop at the code 0 and come out
// empty.
const std::string nul(1, '\0');

// One-character fields are judged by their first character: rank "199" stays, while "75" is cut to
// "6". Scores lose blanks and leading zeros and end at a code 0. One that is too large is printed
// as typed before the limit replaces it in the form, whereas one with a character that is no digit
// is replaced and not printed.
const Case cases[] = {
    {"blank Airman's Medal", 5, nul, "1", true},
    {"blank Flying Cross", 6, nul, "1", true},
    {"blank Silver Star", 7, nul, "1", true},
    {"blank Air Force Cross", 8, nul, "1", true},
    {"blank Medal of Honor", 9, nul, "1", true},
    {"medal 2", 5, "2", "1", true},
    {"medal below 0", 9, "/", "1", true},
    {"medal 0", 6, "0", "0", false},
    {"blank retired", 3, nul, "0", true},
    {"blank dead", 4, nul, "0", true},
    {"dead 2", 4, "2", "0", true},
    {"blank rank", 2, nul, "6", true},
    {"rank space", 2, " ", "6", true},
    {"rank 7", 2, "7", "6", true},
    {"rank 9", 2, "9", "6", true},
    {"rank A", 2, "A", "6", true},
    {"rank 75 shortened", 2, "75", "6", true},
    {"rank 6", 2, "6", "6", false},
    {"rank 0", 2, "0", "0", false},
    {"rank 199 by its first digit", 2, "199", "199", false},
    {"blank difficulty", 10, nul, "0", true},
    {"difficulty 5", 10, "5", "0", true},
    {"difficulty 54 shortened", 10, "54", "0", true},
    {"difficulty 45 by its first digit", 10, "45", "45", false},
    {"difficulty 4", 10, "4", "4", false},
    {"blank theater", 11, nul, "0", true},
    {"theater 5", 11, "5", "0", true},
    {"theater 3", 11, "3", "3", false},

    {"score with blanks inside", 12, "1 2 3     ", "123       ", false, "123       "},
    {"score ends at code 0", 12, "12"s + '\0' + "45     ", "12        ", false, "12        "},
    {"score leading zeros", 12, "0000000042", "42        ", false, "42        "},
    {"score all blank", 12, "          ", "0         ", false, "0         "},
    {"score all code 0", 12, std::string(10, '\0'), "0         ", false, "0         "},
    {"score ends at a code 0", 12,
     std::string("12\0"
                 "3456 89",
                 10),
     "12        ", false, "12        "},
    {"score with blanks between digits", 12, " 1 2 3    ", "123       ", false, "123       "},
    {"score largest", 12, "2147483647", "2147483647", false, "2147483647"},
    {"score negative", 12, "-5        ", "2147483647", true},
    {"score with a point", 12, "12.5      ", "2147483647", true},
    {"score letter last", 12, "123456789A", "2147483647", true},
    {"score one too large", 12, "2147483648", "2147483647", true, "2147483648"},
    {"score ten nines", 12, "9999999999", "2147483647", true, "9999999999"},

    {"mission one too large", 13, "32768", "32767", true, "32768"},
    {"mission 99999", 13, "99999", "32767", true, "99999"},
    {"mission with a point", 13, "1.5  ", "32767", true},
    {"mission negative", 13, "-1   ", "32767", true},
    {"mission largest", 13, "32767", "32767", false, "32767"},
    {"mission leading zeros", 13, "00 07", "7    ", false, "7    "},
    {"mission all blank", 13, "     ", "0    ", false, "0    "},
};

TEST_F(Validation, ReplacesOutOfRangeTextsAndReprintsRebuiltScores) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + shown(c.text));
        // The PC is shared by all rows, so the screen is wiped first; otherwise cells printed for
        // the row before would remain and spoil the comparison.
        pc.video() = pc::TextVideo{};
        form = validForm();
        form.text(c.field) = c.text;
        run();

        EXPECT_EQ(form.text(c.field), c.expected);
        EXPECT_EQ(correction.chirpDue, c.corrected);
        const app::PilotForm valid = validForm();
        for (int field = 1; field <= app::PilotForm::fieldCount; ++field) {
            if (field != c.field) {
                EXPECT_EQ(form.text(field), valid.text(field)) << "field " << field;
            }
            // The flags count from 0 and the fields from 1. A flag follows any difference in the
            // text, so a score that was only tidied up is flagged even though no chirp is due.
            EXPECT_EQ(correction.changed[static_cast<std::size_t>(field - 1)],
                      field == c.field && c.expected != c.text)
                << "field " << field;
        }

        // Only the two rebuilt score texts reach the screen.
        const std::optional<std::string> score = c.field == 12 ? c.printed : valid.totalScoreText;
        // When another field is under test, the valid score is still expected on the screen,
        // because it is reprinted on every run.
        const std::optional<std::string> mission =
            c.field == 13 ? c.printed : valid.bestMissionText;
        // Starts as an empty screen and receives only the expected score cells, so comparing the
        // whole memory also catches a character printed anywhere else.
        pc::TextVideo expected;
        if (score) {
            for (int i = 0; i < 10; ++i) {
                expected.setCell(0, scoreRow - 1, valueColumn - 1 + i, (*score)[i], whiteOnBlue);
            }
        }
        if (mission) {
            for (int i = 0; i < 5; ++i) {
                expected.setCell(0, missionRow - 1, valueColumn - 1 + i, (*mission)[i],
                                 whiteOnBlue);
            }
        }
        EXPECT_TRUE(pc.video().memory == expected.memory)
            << "row 21: [" << pc.cellsText(scoreRow, valueColumn, 10) << "] row 22: ["
            << pc.cellsText(missionRow, valueColumn, 5) << "]";
    }
}

// Guards against printing only what changed: the scores must appear even when the correction holds
// no change.
TEST_F(Validation, AllInRangeChangesNothingButReprintsBothScores) {
    run();
    EXPECT_FALSE(correction.chirpDue);
    const app::PilotForm valid = validForm();
    for (int field = 1; field <= app::PilotForm::fieldCount; ++field)
        EXPECT_EQ(form.text(field), valid.text(field));
    EXPECT_EQ(pc.cellsText(scoreRow, valueColumn, 10), "123456    ");
    EXPECT_EQ(pc.cellsText(missionRow, valueColumn, 5), "789  ");
    // Each is printed with a line end: the cursor ends below the mission.
    EXPECT_EQ(console.row(), missionRow + 1);
    EXPECT_EQ(console.column(), 1);
}

// A replacement must not end the checks early, so faults are spread from the medals to the last
// score and each must be mended in the same run.
TEST_F(Validation, EveryStepRunsAfterAReplacement) {
    form.airmansMedalText = nul;
    form.retiredText = "7";
    form.rankText = "9";
    form.theaterText = "Z";
    form.totalScoreText = "-5        ";
    form.bestMissionText = "1.5  ";
    run();
    EXPECT_TRUE(correction.chirpDue);
    EXPECT_EQ(form.airmansMedalText, "1");
    EXPECT_EQ(form.retiredText, "0");
    EXPECT_EQ(form.rankText, "6");
    EXPECT_EQ(form.theaterText, "0");
    EXPECT_EQ(form.totalScoreText, "2147483647");
    EXPECT_EQ(form.bestMissionText, "32767");
    EXPECT_TRUE(pc.sounds.empty()) << "the validator itself makes no sound";
}

// The tones climb from 1000 to 2000 in steps of 100, which makes eleven, and at about 14.83 ms
// each the chirp lasts roughly 163 ms.
TEST(CorrectionChirpTest, ElevenRisingTonesOfAboutFifteenMilliseconds) {
    pc::ScriptedPc pc;
    screen::TextConsole console{pc};
    app::CorrectionChirp(console);

    const std::vector<double> frequencies = {1000, 1100, 1200, 1300, 1400, 1500,
                                             1600, 1700, 1800, 1900, 2000};
    EXPECT_EQ(pc.queuedFrequencies(), frequencies);
    ASSERT_EQ(pc.sounds.size(), frequencies.size()) << "nothing but queued tones";
    for (const auto& tone : pc.sounds) EXPECT_NEAR(tone.milliseconds, 14.83, 0.005);
}

}  // namespace
