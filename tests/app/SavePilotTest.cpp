/*
 * Saves an edited pilot into a temporary file and checks the bytes that reach it. SetUp puts an
 * old record into a sample image, writes that out and opens it through the state that
 * app::SavePilot works on. The tests set form texts where they need to, save, then read the file
 * again by its path and compare either the whole file or one field of the 32-byte record. The
 * image kept in `original` is the reference for bytes a save must leave alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FatalMessage.h"
#include "RecordBytes.h"
#include "SavedPilot.h"
#include "TempDir.h"
#include "app/SavePilot.h"
#include "failure/FatalError.h"

namespace {

using namespace std::string_literals;
using testing_support::readBytes;

constexpr int pilot = 3;
// Counts from 1, so the vector offsets below use position - 1. Pilot 3 gives 3 + 32 * 2 = 67, so
// the record fills offsets 66 to 97.
constexpr int32_t position = 3 + 32 * (pilot - 1);

struct Save : ::testing::Test {
    testing_support::TempDir dir;
    // Needs `dir` declared before it, since members are initialised in that order.
    std::string path = dir.file("HALLFAME");
    std::vector<uint8_t> original = testing_support::hallOfFame({});
    app::EditorState state;

    void SetUp() override {
        const auto old = testing_support::oldPilotRecord();
        // Patched before the write below, so that `original` and the file start out identical.
        std::copy(old.begin(), old.end(), original.begin() + (position - 1));
        ASSERT_EQ(original.size(), 261u);
        testing_support::writeBytes(path, original);
        state.file.open(path);
        state.recordPosition = position;
        state.pilotNumber = pilot;
        state.form = testing_support::savedPilotForm();
    }

    // The file as it must be with `record` at the pilot's position.
    std::vector<uint8_t> withRecord(const std::vector<uint8_t>& record) const {
        std::vector<uint8_t> bytes = original;
        std::copy(record.begin(), record.end(), bytes.begin() + (position - 1));
        return bytes;
    }
    std::vector<uint8_t> savedRecord() const {
        // Read from the path, not from state.record, so a save that only changed memory would
        // fail.
        const auto bytes = readBytes(path);
        return {bytes.begin() + (position - 1), bytes.begin() + (position - 1 + 32)};
    }
};

TEST_F(Save, WritesTheTextsAsTheRecordAndNothingElse) {
    app::SavePilot(state);
    const std::vector<uint8_t> record = testing_support::savedPilotRecord();
    // Comparing the whole file also catches a write at the wrong position or one that changes the
    // file's length.
    EXPECT_EQ(readBytes(path), withRecord(record));
    const auto inMemory = state.record.toBytes();
    EXPECT_EQ(std::vector<uint8_t>(inMemory.begin(), inMemory.end()), record);
}

TEST_F(Save, NameTextIsStoredByteForByte) {
    // Each name is exactly 22 bytes, filling the field at offsets 0 to 21. Zero bytes, control
    // bytes and bytes above 7Fh must survive without trimming or conversion.
    for (const std::string& name : {"ABCDEFGHIJKLMNOPQRSTUV"s, std::string(22, '\0'),
                                    "\x01\xFF\x80 "s + std::string(18, '~')}) {
        state.form.nameText = name;
        app::SavePilot(state);
        const auto record = savedRecord();
        EXPECT_EQ(std::string(record.begin(), record.begin() + 22), name);
    }
}

TEST_F(Save, EachFlagTextSetsItsOwnBit) {
    const struct {
        std::string app::PilotForm::*text;
        int bit;
    } flags[] = {
        {&app::PilotForm::retiredText, 6},      {&app::PilotForm::deadText, 5},
        {&app::PilotForm::medalOfHonorText, 4}, {&app::PilotForm::airForceCrossText, 3},
        {&app::PilotForm::silverStarText, 2},   {&app::PilotForm::flyingCrossText, 1},
        {&app::PilotForm::airmansMedalText, 0},
    };
    for (const auto& flag : flags) {
        // Clears every flag first, so the exact comparison below also fails if a neighbouring bit
        // is set. Retired alone, for example, must give 1 << 6 = 64.
        for (const auto& other : flags) state.form.*other.text = "0";
        state.form.*flag.text = "1";
        app::SavePilot(state);
        EXPECT_EQ(savedRecord()[29], 1 << flag.bit) << "bit " << flag.bit;
    }
}

TEST_F(Save, NumbersAsTheTextsRead) {
    // Multi-byte numbers are stored low byte first, negatives in two's complement: -3276 is F334h,
    // so 34h then F3h. Blanks inside or after the digits are skipped, so "1 2 3     " is 123.
    const struct {
        std::string app::PilotForm::*text;
        std::string value;
        std::size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {&app::PilotForm::rankText, "15", 28, {15}},  // stored as shown, never validated
        {&app::PilotForm::rankText, "9", 28, {9}},
        {&app::PilotForm::rankText, "255", 28, {255}},
        {&app::PilotForm::theaterText, "0", 30, {0}},
        {&app::PilotForm::difficultyText, "100", 31, {100}},
        {&app::PilotForm::totalScoreText, "1 2 3     ", 22, {123, 0, 0, 0}},
        {&app::PilotForm::totalScoreText, "2147483647", 22, {0xFF, 0xFF, 0xFF, 0x7F}},
        {&app::PilotForm::totalScoreText, "-214748364", 22, {0x34, 0x33, 0x33, 0xF3}},
        {&app::PilotForm::totalScoreText, "0         ", 22, {0, 0, 0, 0}},
        {&app::PilotForm::bestMissionText, "-3276", 26, {0x34, 0xF3}},
        {&app::PilotForm::bestMissionText, "256  ", 26, {0x00, 0x01}},
    };
    for (const auto& c : cases) {
        // Starts again from the full form, so a value from the previous case can't affect this
        // one.
        state.form = testing_support::savedPilotForm();
        state.form.*c.text = c.value;
        app::SavePilot(state);
        const auto record = savedRecord();
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + c.offset,
                                       record.begin() + c.offset + c.bytes.size()),
                  c.bytes)
            << '"' << c.value << '"';
    }
}

// The message depends on how far out of range the text is: 256 just misses a byte and gives
// illegalFunctionCall, while 6E9 gives overflow.
TEST_F(Save, AFailingConversionWritesNothing) {
    const struct {
        std::string app::PilotForm::*text;
        std::string value;
        int message;
    } cases[] = {
        {&app::PilotForm::rankText, "300", failure::message::illegalFunctionCall},
        {&app::PilotForm::rankText, "256", failure::message::illegalFunctionCall},
        {&app::PilotForm::rankText, "6E9", failure::message::overflow},
        {&app::PilotForm::difficultyText, "999", failure::message::illegalFunctionCall},
        {&app::PilotForm::theaterText, "9E9", failure::message::overflow},
        // Unreachable past the validator, but no conversion may come after the write.
        {&app::PilotForm::totalScoreText, "9999999999", failure::message::overflow},
        {&app::PilotForm::bestMissionText, "99999", failure::message::overflow},
    };
    for (const auto& c : cases) {
        state.form = testing_support::savedPilotForm();
        state.form.*c.text = c.value;
        EXPECT_EQ(testing_support::fatalMessageOf([&] { app::SavePilot(state); }), c.message)
            << '"' << c.value << '"';
        // Holds for every case in turn because no earlier one wrote anything either.
        EXPECT_EQ(readBytes(path), original) << '"' << c.value << '"';
    }
}

}  // namespace
