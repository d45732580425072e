/*
 * Checks the listing of a hall of fame as a table and as JSON, and the messages when the file
 * cannot be read. A test writes HALLFAME into its own directory; list then runs the whole command,
 * while pilots reads the same file into values, which are passed to cli::writeTable or compared
 * with the parsed JSON. The sample gives ordinary data with full expected texts, and the fixture
 * gives names and numbers at the edges. The last test deals with the text of a path alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "HallOfFameFixture.h"
#include "SampleCopy.h"
#include "TempDir.h"
#include "cli/Failure.h"
#include "cli/ListCommand.h"
#include "cli/PilotFile.h"

namespace {

// Used only as a source of bytes; the listing reads the copy in the test's directory.
const std::string sampleFile = testing_support::sampleFile();

struct ListTest : ::testing::Test {
    testing_support::TempDir dir;

    // Runs the command as a whole, including the search for the file, which an empty directory
    // argument starts in the current one.
    std::string list(bool json) {
        testing_support::ScopedChdir inside(dir.path());
        std::ostringstream out;
        cli::listPilots("", json, out);
        return out.str();
    }
    // Returns the values behind a listing without formatting them. This lets a test choose the
    // character set for the table itself, and gives the JSON test something to compare with.
    cli::Pilots pilots() {
        testing_support::ScopedChdir inside(dir.path());
        const auto contents = cli::readHallOfFame("");
        cli::Pilots values;
        // Records count from 0 and pilots from 1, so records[0] becomes pilot 1.
        for (int i = 0; i < cli::pilotCount; ++i)
            values[i] = cli::valuesOf(i + 1, contents.records[i]);
        return values;
    }
};

TEST_F(ListTest, SampleAsATable) {
    testing_support::writeBytes(dir.file("HALLFAME"), testing_support::readBytes(sampleFile));
    std::ostringstream out;
    // The set is given by name, so the result does not hang on the locale the tests run in.
    cli::writeTable(pilots(), "UTF-8", out);
    EXPECT_EQ(out.str(),
              "No  Name             Rank  Retired  Dead  AM  FC  SS  AFC  MoH  Difficulty  "
              "Theater  Total score  Best mission\n"
              " 1  Tomas Vrell         6        1     0   1   1   1    1    1           3  "
              "      2      1874250         28410\n"
              " 2  Ines Marlowe        5        0     0   0   1   1    1    1           3  "
              "      1      1402775         24960\n"
              " 3  J.D. Harkin         5        1     0   1   0   1    1    0           2  "
              "      3      1210340         19875\n"
              " 4  Sasha Ondrik        4        0     0   1   1   0    1    0           2  "
              "      0       987120         17440\n"
              " 5  Pell Aubrac         3        0     1   0   1   1    0    0           1  "
              "      4       655800         15210\n"
              " 6  Nadia Korvel        2        0     0   1   1   0    0    0           1  "
              "      2       402115          9875\n"
              " 7  Wes Tannery         1        0     0   1   0   0    0    0           0  "
              "      1       188450          6120\n"
              " 8  Olu Brightwater     0        0     0   0   0   0    0    0           0  "
              "      0        45300          2315\n");
}

TEST_F(ListTest, SampleAsJson) {
    testing_support::writeBytes(dir.file("HALLFAME"), testing_support::readBytes(sampleFile));
    const std::string text = list(true);
    // The first pilot is compared as text to fix the order of the keys, the indentation and the
    // line ends, none of which a JSON parser would notice.
    const std::string firstPilot =
        "[\n"
        "  {\n"
        "    \"number\": 1,\n"
        "    \"name\": \"Tomas Vrell\",\n"
        "    \"rank\": 6,\n"
        "    \"retired\": 1,\n"
        "    \"dead\": 0,\n"
        "    \"airmans_medal\": 1,\n"
        "    \"flying_cross\": 1,\n"
        "    \"silver_star\": 1,\n"
        "    \"air_force_cross\": 1,\n"
        "    \"medal_of_honor\": 1,\n"
        "    \"difficulty\": 3,\n"
        "    \"theater\": 2,\n"
        "    \"total_score\": 1874250,\n"
        "    \"best_mission\": 28410\n"
        "  },\n";
    EXPECT_EQ(text.substr(0, firstPilot.size()), firstPilot);
    // No comma follows the last pilot, and the text ends with a line end.
    EXPECT_TRUE(text.ends_with("  }\n]\n"));
    // parse throws on malformed text, which fails the test, so the pilots between the first and
    // the last are covered as well.
    const auto document = nlohmann::json::parse(text);
    ASSERT_EQ(document.size(), 8u);
    EXPECT_EQ(document[7]["name"], "Olu Brightwater");
    EXPECT_EQ(document[7]["total_score"], 45300);
    EXPECT_EQ(document[4]["dead"], 1);
}

// Names in the table take one column per PC character in every set; what a
// set lacks is a '?', and nothing raw reaches the terminal.
TEST_F(ListTest, FixtureNamesInEachCharacterSet) {
    testing_support::writeBytes(dir.file("HALLFAME"), cli_test::fixtureBytes());
    // The part behind the name is the same in every set. The flags can be read off it: 0x7F sets
    // all seven columns from Retired to MoH, 0x40 only Retired, and 0x1F only the five medals.
    const std::string afterNames[] = {
        "     1        1     1   1   1   1    1    1           4        4           12             "
        "3",
        "     6        1     0   0   0   0    0    0           0        0   2147483647         "
        "32767",
        "   200        0     0   1   1   1    1    1           3        2           -5            "
        "-1",
    };
    const struct {
        std::string charset;
        std::string names[3];
    } cases[] = {
        {"UTF-8", {"☺•←[2J⌂", "ABCDEFGHIJKLMNOPQRSTUV", "Renée Dubé"}},
        {"ISO-8859-1",
         {"???[2J?", "ABCDEFGHIJKLMNOPQRSTUV",
          "Ren\xE9"
          "e Dub\xE9"}},
        // A lone byte 80h-9Fh is a C1 control to many terminals, whatever the
        // set makes of it: as on the screen, it never goes out.
        {"CP437", {"???[2J?", "ABCDEFGHIJKLMNOPQRSTUV", "Ren?e Dub?"}},
        {"ANSI_X3.4-1968", {"???[2J?", "ABCDEFGHIJKLMNOPQRSTUV", "Ren?e Dub?"}},
    };
    // Widths in PC characters, written out because size() counts bytes: "Renée Dubé" has 10
    // characters but takes 12 bytes in UTF-8 and 10 in ISO-8859-1.
    constexpr std::size_t columns[] = {7, 22, 10};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        std::ostringstream out;
        cli::writeTable(pilots(), c.charset, out);
        std::istringstream lines(out.str());
        std::string line;
        std::getline(lines, line);
        // The name column is as wide as the longest name: 4 characters before it, 22 for the name,
        // 2 blanks and "Rank" make 32. In the sample the longest name has 15 characters, so Rank
        // stands further left there.
        EXPECT_EQ(line.substr(0, 32), "No  Name                    Rank");
        for (int i = 0; i < 3; ++i) {
            std::getline(lines, line);
            // The blanks fill the name up to 22 columns. Padding by bytes would push the numbers
            // of pilots 1 and 3 out of line in UTF-8.
            EXPECT_EQ(line, " " + std::to_string(i + 1) + "  " + c.names[i] +
                                std::string(22 - columns[i], ' ') + afterNames[i]);
        }
    }
}

TEST_F(ListTest, FixtureAsJsonParsesBackToTheRecordsValues) {
    testing_support::writeBytes(dir.file("HALLFAME"), cli_test::fixtureBytes());
    const std::string text = list(true);
    // The control bytes appear as the characters the PC shows for them, so the JSON needs no
    // escapes here and parses back to the same name.
    EXPECT_NE(text.find("    \"name\": \"☺•←[2J⌂\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    \"name\": \"ABCDEFGHIJKLMNOPQRSTUV\",\n"), std::string::npos);
    EXPECT_NE(text.find("    \"name\": \"Renée Dubé\",\n"), std::string::npos);
    EXPECT_NE(text.find("    \"total_score\": -5,\n"), std::string::npos);

    const auto document = nlohmann::json::parse(text);
    const cli::Pilots expected = pilots();
    ASSERT_EQ(document.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& object = document[i];
        // The extra key is number, which is not among pilotFields.
        ASSERT_EQ(object.size(), cli::pilotFields.size() + 1);
        EXPECT_EQ(object["number"].get<int>(), expected[i].number);
        EXPECT_EQ(object["name"].get<std::string>(), expected[i].name);
        // Field 0 is the name, compared above, so field f is found in numbers[f - 1].
        for (std::size_t f = 1; f < cli::pilotFields.size(); ++f) {
            const auto& value = object[std::string(cli::pilotFields[f].key)];
            // Scores must come out as whole numbers, neither quoted nor with a fraction, or the
            // import would refuse the listing.
            EXPECT_TRUE(value.is_number_integer()) << cli::pilotFields[f].key;
            EXPECT_EQ(value.get<int64_t>(), expected[i].numbers[f - 1]);
        }
    }
    // The values themselves, as the browse screen shows them.
    EXPECT_EQ(expected[2].numbers,
              (std::array<int64_t, 12>{200, 0, 0, 1, 1, 1, 1, 1, 3, 2, -5, -1}));
}

TEST_F(ListTest, AShortFileListsZerosAsTheEditorShowsThem) {
    // Five bytes: the header of two, then "AB" and a code 0 that ends the name. Everything behind
    // reads as zeros, so pilot 2 has an empty name and pilot 8 only zero values. The file name in
    // small letters is found as well.
    testing_support::writeBytes(dir.file("hallfame"), {0, 0, 'A', 'B', 0});
    const cli::Pilots values = pilots();
    EXPECT_EQ(values[0].name, "AB");
    EXPECT_EQ(values[1].name, "");
    EXPECT_EQ(values[7].numbers, (std::array<int64_t, 12>{}));
}

TEST_F(ListTest, AFileThatCannotBeReadNamesThePathAndTheReason) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; what they need
        // comes in as the argument.
        void (*prepare)(const testing_support::TempDir&);
        std::string message;
    } cases[] = {
        {"missing", [](const testing_support::TempDir&) {},
         "cannot read 'games/HALLFAME': No such file or directory"},
        {"a directory",
         [](const testing_support::TempDir& d) { mkdir(d.file("HallFame").c_str(), 0755); },
         "cannot read 'games/HallFame': Is a directory"},
    };
    for (const auto& c : cases) {
        testing_support::TempDir scratch;
        c.prepare(scratch);
        // Declared after scratch and so destroyed before it, which means the working directory is
        // left before the temporary one goes.
        testing_support::ScopedChdir inside(scratch.path());
        std::ostringstream out;
        try {
            cli::listPilots("games", false, out);
            ADD_FAILURE() << c.what << ": listed";
        } catch (const cli::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message) << c.what;
        }
        // The file is read before anything is printed, so a failure leaves no half table or lone
        // heading on the output.
        EXPECT_EQ(out.str(), "");
    }
}

// Messages show a file in the directory as typed, with a slash between.
TEST(ShownPathTest, AFileInTheDirectoryIsShownWithASlash) {
    // A slash is added only where one is needed: none after an empty directory, and no second one
    // behind "games/" or the root.
    const struct {
        const char* directory;
        const char* shown;
    } cases[] = {
        {"", "HALLFAME"},
        {"games", "games/HALLFAME"},
        {"games/", "games/HALLFAME"},
        {"/", "/HALLFAME"},
        {"/srv/games/sky", "/srv/games/sky/HALLFAME"},
        {"C:", "C:/HALLFAME"},      // a colon is a character of a name
        {"a\\b", "a\\b/HALLFAME"},  // and so is a backslash
    };
    for (const auto& c : cases) EXPECT_EQ(cli::shownPath(c.directory, "HALLFAME"), c.shown);
}

}  // namespace
