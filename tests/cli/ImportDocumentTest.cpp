/*
 * Checks the reading of an import document apart from any hall of fame: first the text from a file
 * with a limit on its size, then its parsing into pilots. Tables of documents are passed to
 * cli::parsePilots, and refusal turns the outcome into a text, so the exact message with its line,
 * column and pilot can be compared. Further tests cover what is accepted and how missing keys come
 * out. Whether a value suits the game's ranges is largely not decided here.
 */
#include <gtest/gtest.h>

#include <string>

#include "Escaped.h"
#include "TempDir.h"
#include "cli/Failure.h"
#include "cli/ImportDocument.h"

namespace {

using namespace std::string_literals;

// Returns the message of the refusal, or "accepted" if parsing succeeds, so a wrongly accepted
// document shows up as a plain mismatch. An exception of another type is not caught and fails the
// test.
std::string refusal(std::string_view json) {
    try {
        cli::parsePilots(json, "p.json");
    } catch (const cli::Failure& failure) {
        return failure.what();
    }
    return "accepted";
}

// Documents a listing never is, each refused at its place in a line of its
// own, without quoting more than a few dozen characters of what it holds.
TEST(ImportDocumentTest, HostileDocumentsAreRefusedAtTheirPlaceInOneShortLine) {
    // A parser that called itself for each bracket could run out of stack here. The outer bracket
    // opens the array of pilots, so the second one, at column 2, is already the faulty item 1.
    const std::string deep(100'000, '[');
    const std::string longName(100'000, 'A');
    const struct {
        std::string name;
        std::string json;
        std::string message;
    } cases[] = {
        {"deep nesting", deep + std::string(100'000, ']'),
         "p.json: line 1, column 2: item 1: [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[… is not a "
         "pilot object"},
        {"deep nesting in a value", R"([{"number": 1, "rank": )" + deep,
         "p.json: line 1, column 24: pilot 1 (item 1): rank: "
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[… is not a number"},
        {"a list for a number", R"([{"number": 1, "rank": [1, "]", {"a": 2}]}])",
         "p.json: line 1, column 24: pilot 1 (item 1): rank: [1, \"]\", {\"a\": 2}] is not a "
         "number"},
        {"an object for a pilot", R"([{"number": 1}, {"number": {"of": 2}}])",
         "p.json: line 1, column 28: item 2: number: {\"of\": 2} is not a number"},
        {"a NUL after the array", "[{\"number\":1,\"name\":\"A\"}]\0 not JSON {{{"s,
         "p.json: line 1, column 26: a NUL byte after the array of pilots"},
        {"more after the array", R"([{"number":1}] [{"number":2}])",
         "p.json: line 1, column 16: more after the array of pilots: [{\"number\":2}]"},
        {"a NUL in a text", "[{\"number\":1,\"name\":\"A\0B\"}]"s,
         "p.json: line 1, column 23: a NUL byte inside a text"},
        {"a NUL for a value", "[{\"number\":\0}]"s,
         "p.json: line 1, column 12: a NUL byte where a value should be"},
        {"a line end in a text", "[{\"number\":1,\"name\":\"A\nB\"}]",
         "p.json: line 1, column 23: a control character inside a text (write it as an escape)"},
        {"bytes that are not UTF-8", "[{\"number\":1,\"name\":\"\xC3\x28\"}]",
         "p.json: line 1, column 23: bytes that are not UTF-8 inside a text"},
        {"half a surrogate pair", R"([{"number":1,"name":"\ud83d"}])",
         "p.json: line 1, column 28: half of a surrogate pair"},
        {"a surrogate pair", R"([{"number":1,"name":"\ud83d\ude00"}])",
         "p.json: line 1, column 21: pilot 1 (item 1): name: \"😀\" has \"😀\", which the PC "
         "character set lacks"},
        {"an escape JSON lacks", R"([{"number":1,"name":"\q"}])",
         "p.json: line 1, column 23: an escape that JSON does not have"},
        {"a number past every range", R"([{"number":1,"total_score":1e400}])",
         "p.json: line 1, column 28: pilot 1 (item 1): total_score: 1e400 is not a whole number"},
        {"a number below every range", R"([{"number":1,"rank":-99999999999999999999}])",
         "p.json: line 1, column 21: pilot 1 (item 1): rank: -99999999999999999999 is too small"},
        {"eleven digits of total score", R"([{"number":1,"total_score":12345678901}])",
         "p.json: line 1, column 28: pilot 1 (item 1): total_score: 12345678901 is wider than the "
         "field's 10 characters"},
        {"a negative total score of eleven", R"([{"number":1,"total_score":-1234567890}])",
         "p.json: line 1, column 28: pilot 1 (item 1): total_score: -1234567890 is wider than the "
         "field's 10 characters"},
        {"a leading zero", R"([{"number":1,"rank":01}])",
         "p.json: line 1, column 22: '1' where ',' or '}' should be"},
        {"a trailing comma", R"([{"number":1},])",
         "p.json: line 1, column 15: ']' where a pilot object should be"},
        {"an empty document", "",
         "p.json: line 1, column 1: the document ends where an array of pilots should be"},
        {"blanks only", " \n\t",
         "p.json: line 2, column 2: the document ends where an array of pilots should be"},
        {"not JSON at all", "\x01",
         "p.json: line 1, column 1: byte 0x01 where an array of pilots should be"},
        {"a long name", R"([{"number":1,"name":")" + longName + "\"}]",
         "p.json: line 1, column 21: pilot 1 (item 1): name: "
         "\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA…\" is longer than 22 PC "
         "characters"},
        {"a long unknown key", R"([{"number":1,")" + longName + "\":1}]",
         "p.json: line 1, column 14: pilot 1 (item 1): "
         "\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA…\": unknown key"},
        {"control characters quoted", R"([{"number":1,"rank":"\u001b[2J\u009b"}])",
         "p.json: line 1, column 21: pilot 1 (item 1): rank: \"\\u001b[2J\\u009b\" is not a "
         "number"},
        {"a repeated key", R"([{"number": 1, "rank": 1, "rank": 2}])",
         "p.json: line 1, column 27: pilot 1 (item 1): rank: given twice in one object"},
        {"a repeated key spelled otherwise", R"([{"number": 1, "r\u0061nk": 1, "rank": 2}])",
         "p.json: line 1, column 32: pilot 1 (item 1): rank: given twice in one object"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.json);
        EXPECT_EQ(message, c.message) << c.name;
        // The message is printed as one line, so a line end from the document must not get into
        // it.
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
        // Counted in bytes, with the shortening mark taking three. The bound holds for documents
        // of 100,000 characters too, so the length of a message does not follow that of its input.
        EXPECT_LT(message.size(), 160u) << c.name;
    }
}

// A refusal points at the line and column, counted from 1 in characters as
// an editor shows them, and names the pilot by the number its object gives
// (keys come in any order) as well as by the object's place in the array.
TEST(ImportDocumentTest, ARefusalNamesTheLineTheColumnAndThePilot) {
    const struct {
        std::string name;
        std::string json;
        std::string message;
    } cases[] = {
        {"a listing that gives pilot 2 first",
         "[\n  {\n    \"number\": 2,\n    \"name\": \"Ines Marlowe\",\n"
         "    \"total_score\": 12345678901\n  }\n]\n",
         "p.json: line 5, column 20: pilot 2 (item 1): total_score: 12345678901 is wider than the "
         "field's 10 characters"},
        {"the number after the refused value", R"([{"rank": 1.5, "number": 3}])",
         "p.json: line 1, column 11: pilot 3 (item 1): rank: 1.5 is not a whole number"},
        {"the number after the refused value and another",
         R"([{"rank": 1.5, "x": 1, "number": 3}])",
         "p.json: line 1, column 11: pilot 3 (item 1): rank: 1.5 is not a whole number"},
        {"no number at all", "[{\"number\": 1},\n {\"rank\": 2}]",
         "p.json: line 2, column 2: item 2: the pilot has no \"number\""},
        {"a pilot twice", R"([{"number":2},{"number":2}])",
         "p.json: line 1, column 25: item 2: number: pilot 2 is given twice (item 1 is pilot 2 "
         "too)"},
        {"a comma left out on line 3", "[\n  {\"number\": 1}\n  {\"number\": 2}\n]",
         "p.json: line 3, column 3: '{' where ',' or ']' should be"},
        {"a character of two bytes before", R"([{"number":1,"name":"é" x}])",
         "p.json: line 1, column 25: 'x' where ',' or '}' should be"},
        {"a value that is no pilot, second", R"([{"number":1}, 7])",
         "p.json: line 1, column 16: item 2: 7 is not a pilot object"},
        {"an object for the document", R"({"number":1})",
         "p.json: line 1, column 1: the document is not an array of pilots"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.json), c.message) << c.name;
}

// Covers forms that the project's own listing need not use but an editor or another program may
// write: a byte order mark, blanks between the tokens, and escapes.
TEST(ImportDocumentTest, WhatAListingMayHoldIsRead) {
    const struct {
        std::string name;
        std::string json;
        int number;
        // nullopt means the key is absent from the object. That differs from an empty name or a 0,
        // which are values to import.
        std::optional<std::string> pilotName;
        std::optional<int64_t> rank;
    } cases[] = {
        {"byte order mark", "\xEF\xBB\xBF[{\"number\": 2}]", 2, std::nullopt, std::nullopt},
        {"blanks everywhere", " \r\n\t[ { \"number\" : 3 , \"rank\" : -0 } ] \n", 3, std::nullopt,
         0},
        {"escapes", R"([{"number":4,"name":"\u00e9\"\\\/\t"}])", 4, "é\"\\/\t", std::nullopt},
        {"the largest whole numbers", R"([{"number":5,"rank":-9223372036854775808}])", 5,
         std::nullopt, INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pilots = cli::parsePilots(c.json, "p.json");
        // An ASSERT, since pilots[0] below would not exist in an empty result.
        ASSERT_EQ(pilots.size(), 1u);
        EXPECT_EQ(pilots[0].number, c.number);
        EXPECT_EQ(pilots[0].name, c.pilotName);
        // numbers holds the values after the name, and the rank is the first of them.
        EXPECT_EQ(pilots[0].numbers[0], c.rank);
    }
}

// The limit itself is still allowed and one byte more is not. The endless device shows that
// reading stops by itself: a reader that first took in the whole file would never return.
TEST(ImportDocumentTest, ADocumentPastTheLimitIsRefusedAfterOneByteMore) {
    testing_support::TempDir dir;
    const struct {
        std::string name;
        std::string path;
        std::size_t size;  // written first, when the path is in dir
        bool refused;
    } cases[] = {
        {"at the limit", dir.file("at.json"), cli::documentSizeLimit, false},
        {"one byte past", dir.file("past.json"), cli::documentSizeLimit + 1, true},
        {"without end", "/dev/zero", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Blanks are enough, because readDocument does not parse. A size of 0 marks the device,
        // which must not be written to.
        if (c.size > 0) testing_support::writeBytes(c.path, std::vector<uint8_t>(c.size, ' '));
        try {
            // For a refused document readDocument throws before the comparison, so the 0 given for
            // the device is never compared.
            EXPECT_EQ(cli::readDocument(c.path).size(), c.size);
            // Reached only when the document was read, just as the check in the handler is reached
            // only on a refusal. Together they catch a wrong outcome either way.
            EXPECT_FALSE(c.refused);
        } catch (const cli::Failure& failure) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(std::string(failure.what()),
                      c.path +
                          ": the document is larger than 1 MiB, far more than a listing of "
                          "the eight pilots");
        }
    }
}

}  // namespace
