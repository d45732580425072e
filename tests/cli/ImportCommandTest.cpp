/*
 * Runs the import on a HALLFAME in a temporary directory and compares the file, its backup and the
 * lines on standard error with exact expectations. A test lays out the bytes with useBytes, passes
 * JSON to import and reads back the whole file or one record. Accepted documents are checked for
 * what changes, what stays and which corrections are reported; refused ones raise cli::Failure and
 * must leave the file as it was. The edit form's own save is the measure for a changed record.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HallOfFameFixture.h"
#include "RecordBytes.h"
#include "SampleCopy.h"
#include "SavedPilot.h"
#include "TempDir.h"
#include "app/SavePilot.h"
#include "cli/Failure.h"
#include "cli/ImportCommand.h"
#include "cli/ListCommand.h"

namespace {

using namespace std::string_literals;
using testing_support::readBytes;

// The tests only read the sample; the import works on a copy of its bytes in the test's directory.
const std::string sampleFile = testing_support::sampleFile();

struct ImportTest : ::testing::Test {
    // Declared before path, which is built from it: members are initialised in the order of their
    // declaration.
    testing_support::TempDir dir;
    std::string path = dir.file("HALLFAME");

    void useBytes(const std::vector<uint8_t>& bytes) { testing_support::writeBytes(path, bytes); }
    // The empty directory argument stands for the current one, so the call has to run inside dir.
    std::string listJson() {
        testing_support::ScopedChdir inside(dir.path());
        std::ostringstream out;
        cli::listPilots("", true, out);
        return out.str();
    }
    // The lines said on standard error.
    std::string import(const std::string& json) {
        testing_support::ScopedChdir inside(dir.path());
        std::ostringstream err;
        // A refusal passes through as cli::Failure, and the destructor of inside still leaves the
        // directory. The name p.json is only used in messages; the text itself comes from json.
        cli::importPilots(json, "p.json", "", err);
        return err.str();
    }
    // Returns a copy of one pilot's 32 bytes. filePosition counts from 1 and an iterator from 0,
    // hence the 1 taken off: pilot 4's record starts at byte 2 + 3 * 32 = 98.
    std::vector<uint8_t> recordOf(int pilot) const {
        const auto bytes = readBytes(path);
        const auto start = bytes.begin() + (app::PilotRecord::filePosition(pilot) - 1);
        return {start, start + 32};
    }
};

// The fixture is the harder half: it has old bytes behind a name and scores outside their range.
// They survive, and no correction is reported, because a pilot whose values equal the stored ones
// is not written at all.
TEST_F(ImportTest, ItsOwnListingChangesNoByteAndTheBackupIsMade) {
    for (const auto& original : {readBytes(sampleFile), cli_test::fixtureBytes()}) {
        useBytes(original);
        // Without this the second round could pass on the backup left by the first.
        std::filesystem::remove(dir.file("HALLFAME.BAK"));
        EXPECT_EQ(import(listJson()), "");
        EXPECT_EQ(readBytes(path), original);
        EXPECT_EQ(readBytes(dir.file("HALLFAME.BAK")), original);
    }
}

// The pilot of the edit form's save test (SavedPilot.h), pilot 3 over an old
// record with every flag bit set.
TEST_F(ImportTest, AChangedPilotGetsTheBytesOfTheFormsSave) {
    std::vector<uint8_t> original = testing_support::hallOfFame({});
    const auto old = testing_support::oldPilotRecord();
    // Pilot 3's record starts at 2 + 2 * 32 = 66. The old bytes differ from a blank record, so a
    // bit or byte the import fails to set would show.
    std::copy(old.begin(), old.end(), original.begin() + 66);
    useBytes(original);

    EXPECT_EQ(import(R"([{"number": 3, "name": "JANE DOE", "rank": 3, "retired": 1, "dead": 0,
                          "airmans_medal": 1, "flying_cross": 0, "silver_star": 1,
                          "air_force_cross": 1, "medal_of_honor": 0, "difficulty": 4,
                          "theater": 2, "total_score": 123456789, "best_mission": 32767}])"),
              "");
    const std::vector<uint8_t> record = testing_support::savedPilotRecord();
    // Everything outside the 32 bytes of pilot 3 must stay, so the expectation starts from the
    // original file.
    std::vector<uint8_t> expected = original;
    std::copy(record.begin(), record.end(), expected.begin() + 66);
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(readBytes(dir.file("HALLFAME.BAK")), original);

    // And what the form's save writes for the same texts, on a second copy.
    testing_support::TempDir other;
    testing_support::writeBytes(other.file("HALLFAME"), original);
    app::EditorState state;
    state.file.open(other.file("HALLFAME"));
    // The save writes to the record at this position, so it must be set to pilot 3 before
    // SavePilot, just as the form must be filled.
    state.recordPosition = app::PilotRecord::filePosition(3);
    state.form = testing_support::savedPilotForm();
    app::SavePilot(state);
    state.file.close();
    EXPECT_EQ(readBytes(other.file("HALLFAME")), expected);
}

// Three cases in one document, given out of file order: a pilot with one new value, a pilot whose
// stored values need correcting once it is saved, and a pilot whose given name is what its bytes
// already show.
TEST_F(ImportTest, OnlyTheChangedPilotsRecordChanges) {
    const auto original = cli_test::fixtureBytes();
    useBytes(original);
    EXPECT_EQ(import(R"([{"number": 2, "rank": 5}, {"number": 3, "dead": 1},
                         {"number": 1, "name": "☺•←[2J⌂"}])"),
              // Pilot 3's stored scores are out of range; the form's save corrects them too.
              "hofedit: pilot 3: total_score -5 corrected to 2147483647\n"
              "hofedit: pilot 3: best_mission -1 corrected to 32767\n");
    std::vector<uint8_t> expected = original;
    // Byte 62: the header, one whole record, then offset 28. The name fills its 22 bytes, so
    // saving it adds neither a code 0 nor blanks.
    expected[2 + 32 + 28] = 5;  // pilot 2's rank; its full-length name stays as it was
    // Pilot 3 is saved as the form saves it: the name ends in a code 0 and
    // blanks, so the old bytes after it go.
    const auto three = testing_support::recordBytes(
        "Ren\x82"
        "e Dub\x82"s +
            '\0',
        2147483647, 32767, 200, 0x3F, 2, 3);
    std::copy(three.begin(), three.end(), expected.begin() + 2 + 64);
    EXPECT_EQ(readBytes(path), expected);  // pilot 1 is unchanged: not written
}

TEST_F(ImportTest, CorrectionsAreReportedAndTheCorrectedValueWritten) {
    // The bytes show the stored form. Numbers have their low byte first: 123456 is cut to its
    // first five digits, 12345 or 0x3039, and stored as 39 30. The flags share byte 29, where
    // medal_of_honor is 0x10. A shortened name is followed by a code 0 and then blanks.
    const struct {
        std::string json;
        std::string report;
        std::size_t offset;  // in the record
        std::vector<uint8_t> bytes;
    } cases[] = {
        {R"([{"number": 4, "dead": 2}])", "hofedit: pilot 4: dead 2 corrected to 0\n", 29, {0x00}},
        {R"([{"number": 4, "medal_of_honor": 7}])",
         "hofedit: pilot 4: medal_of_honor 7 corrected to 1\n",
         29,
         {0x10}},
        {R"([{"number": 4, "rank": -1, "theater": 5}])",
         "hofedit: pilot 4: rank -1 corrected to 6\nhofedit: pilot 4: theater 5 corrected to 0\n",
         28,
         {6, 0x00, 0}},
        {R"([{"number": 4, "total_score": -5}])",
         "hofedit: pilot 4: total_score -5 corrected to 2147483647\n",
         22,
         {0xFF, 0xFF, 0xFF, 0x7F}},
        {R"([{"number": 4, "best_mission": 123456}])",
         "hofedit: pilot 4: best_mission 123456 corrected to 12345\n",
         26,
         {0x39, 0x30}},
        {R"([{"number": 4, "name": "Ace  "}])",
         "hofedit: pilot 4: name \"Ace  \" corrected to \"Ace\"\n",
         0,
         {'A', 'c', 'e', 0, ' '}},
    };
    for (const auto& c : cases) {
        // A fresh file for each case, so a value written by an earlier one cannot satisfy a later
        // one.
        useBytes(testing_support::hallOfFame({}));
        EXPECT_EQ(import(c.json), c.report) << c.json;
        const auto record = recordOf(4);
        // Only the bytes listed in the case are compared, starting at its offset in the record.
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + c.offset,
                                       record.begin() + c.offset + c.bytes.size()),
                  c.bytes)
            << c.json;
    }
}

TEST_F(ImportTest, BadInputIsNamedAndChangesNothing) {
    // Columns count from 1. The first document has 14 characters, so its end is reported at column
    // 15. A bad value is reported where the value starts, an unknown or repeated key where the key
    // starts, and a pilot without a number at its opening brace.
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {R"([{"number": 1,)", "p.json: line 1, column 15: the document ends where a key should be"},
        {R"({"number": 1})", "p.json: line 1, column 1: the document is not an array of pilots"},
        {R"([1])", "p.json: line 1, column 2: item 1: 1 is not a pilot object"},
        {R"([{"rank": 1}])", "p.json: line 1, column 2: item 1: the pilot has no \"number\""},
        {R"([{"number": 1}, {"number": 2, "rnak": 1}])",
         "p.json: line 1, column 31: pilot 2 (item 2): rnak: unknown key"},
        {R"([{"number": 1, "rank": 1, "rank": 2}])",
         "p.json: line 1, column 27: pilot 1 (item 1): rank: given twice in one object"},
        {R"([{"number": 1}, {"number": 1}])",
         "p.json: line 1, column 28: item 2: number: pilot 1 is given twice (item 1 is pilot 1 "
         "too)"},
        {R"([{"number": 0}])",
         "p.json: line 1, column 13: item 1: number: 0 is not a pilot number (1-8)"},
        {R"([{"number": "1"}])",
         "p.json: line 1, column 13: item 1: number: \"1\" is not a number"},
        {R"([{"number": 1, "rank": "3"}])",
         "p.json: line 1, column 24: pilot 1 (item 1): rank: \"3\" is not a number"},
        {R"([{"number": 1, "dead": true}])",
         "p.json: line 1, column 24: pilot 1 (item 1): dead: true is not a number"},
        {R"([{"number": 1, "rank": null}])",
         "p.json: line 1, column 24: pilot 1 (item 1): rank: null is not a number"},
        {R"([{"number": 1, "rank": 2.5}])",
         "p.json: line 1, column 24: pilot 1 (item 1): rank: 2.5 is not a whole number"},
        {R"([{"number": 1, "total_score": 18446744073709551615}])",
         "p.json: line 1, column 31: pilot 1 (item 1): total_score: 18446744073709551615 is too "
         "large"},
        {R"([{"number": 1, "name": 7}])",
         "p.json: line 1, column 24: pilot 1 (item 1): name: 7 is not a text"},
        {R"([{"number": 1, "name": "ABCDEFGHIJKLMNOPQRSTUVW"}])",
         "p.json: line 1, column 24: pilot 1 (item 1): name: \"ABCDEFGHIJKLMNOPQRSTUVW\" is longer "
         "than 22 PC characters"},
        {R"([{"number": 1, "name": "Jet ✈"}])",
         "p.json: line 1, column 24: pilot 1 (item 1): name: \"Jet ✈\" has \"✈\", which the PC "
         "character set lacks"},
        {R"([{"number": 1, "name": "A\u0000B"}])",
         "p.json: line 1, column 24: pilot 1 (item 1): name: \"A\\u0000B\" has \"\\u0000\", which "
         "the PC character set lacks"},
        // Valid on its own, but no byte can hold it: the form would end in the report.
        {R"([{"number": 2, "rank": 300}])",
         "p.json: line 1, column 2: pilot 2 (item 1): the values do not fit the record (Illegal "
         "function call)"},
    };
    const auto original = cli_test::fixtureBytes();
    for (const auto& c : cases) {
        useBytes(original);
        try {
            import(c.json);
            // Reached only if the import did not throw; otherwise control has moved to the
            // handler.
            ADD_FAILURE() << c.json << ": accepted";
        } catch (const cli::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
        EXPECT_EQ(readBytes(path), original) << c.json;
        // A refusal has to come before the backup is made, or a bad document would replace an
        // older backup for nothing.
        EXPECT_FALSE(std::filesystem::exists(dir.file("HALLFAME.BAK"))) << c.json;
    }
}

TEST_F(ImportTest, WithoutABackupNothingIsWritten) {
    const auto original = cli_test::fixtureBytes();
    useBytes(original);
    // An ASSERT, because without the directory in the way the backup would succeed and the test
    // would examine nothing.
    ASSERT_EQ(mkdir(dir.file("HALLFAME.BAK").c_str(), 0755), 0);  // no file can replace it
    try {
        import(R"([{"number": 2, "rank": 5}])");
        ADD_FAILURE() << "imported";
    } catch (const cli::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "cannot back up 'HALLFAME' to HALLFAME.BAK; nothing written");
    }
    // The backup comes first and its failure stops the import, so the rank is still the old one.
    EXPECT_EQ(readBytes(path), original);
}

// No pilot is named, so there is nothing to write, yet the import runs its full course and makes
// the backup as for any accepted document.
TEST_F(ImportTest, AnEmptyListChangesNothingButStillBacksUp) {
    const auto original = cli_test::fixtureBytes();
    useBytes(original);
    EXPECT_EQ(import("[]"), "");
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(readBytes(dir.file("HALLFAME.BAK")), original);
}

}  // namespace
