/*
 * Checks the conversions between a pilot record's bytes and integers and the texts of the edit
 * form, in both directions, including the rounding on the way back. Each test runs a table or list
 * of inputs against results written out by hand. Where a conversion must fail, fatalMessageOf()
 * runs it and yields the message it ended with, which tells a value out of range for a byte from
 * one too large for the integer type. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FatalMessage.h"
#include "app/ByteConversions.h"
#include "app/PilotForm.h"
#include "failure/FatalError.h"

namespace {

using testing_support::fatalMessageOf;

// The values from 128 up would come out negative if the byte were read as signed. Bits are written
// highest first: 200 is 128 + 64 + 8, so 11001000.
TEST(ByteConversionsTest, ByteToNumberAndBits) {
    const struct {
        uint8_t byte;
        const char* decimal;
        const char* bits;
    } cases[] = {{0, "0", "00000000"},     {5, "5", "00000101"},     {64, "64", "01000000"},
                 {128, "128", "10000000"}, {200, "200", "11001000"}, {255, "255", "11111111"}};
    for (const auto& c : cases) {
        app::PilotRecord record;
        record.rank = c.byte;
        EXPECT_EQ(app::formFromRecord(record).rankText, c.decimal) << "a byte reads unsigned";
        EXPECT_EQ(app::ByteToBits(c.byte), c.bits) << int(c.byte);
    }
}

// The scores as the form shows them: padded with spaces to their width, or
// cut to it; the flags one bit each; the texts set again into a form that
// held another pilot's.
TEST(ByteConversionsTest, RecordToFormTexts) {
    // Bit 6 is retired and bit 5 dead, then the medals run upwards from bit 0. So 0x21 (bits 5 and
    // 0) reads 0110000, and 0x11 (bits 4 and 0) reads 0010001.
    const struct {
        int32_t totalScore;
        int16_t bestMission;
        uint8_t statusMedals;
        const char* total;
        const char* best;
        const char* flags;  // retired, dead, then the medals from the Airman's Medal up
    } cases[] = {
        {0, 0, 0x00, "0         ", "0    ", "0000000"},
        {1874250, 8410, 0x7F, "1874250   ", "8410 ", "1111111"},
        {-5, -12, 0x40, "-5        ", "-12  ", "1000000"},
        {2147483647, 32767, 0x21, "2147483647", "32767", "0110000"},
        {-2147483647 - 1, -32768, 0x11, "-214748364", "-3276", "0010001"},
    };
    // One form goes through every case and starts with texts of the wrong length, so a text that
    // is not replaced whole would show up.
    app::PilotForm reused;
    reused.nameText = "someone with a longer name than fits";
    reused.totalScoreText = "a text of another width";
    for (const auto& c : cases) {
        app::PilotRecord record;
        record.name.fill(0);
        record.name[0] = 'A';
        record.totalScore = c.totalScore;
        record.bestMission = c.bestMission;
        record.statusMedals = c.statusMedals;
        app::setFormFromRecord(reused, record);
        // The new form and the reused one must agree with the same expected texts.
        for (const app::PilotForm& form : {app::formFromRecord(record), reused}) {
            EXPECT_EQ(form.totalScoreText, c.total) << c.totalScore;
            EXPECT_EQ(form.bestMissionText, c.best) << c.bestMission;
            const std::string flags = form.retiredText + form.deadText + form.airmansMedalText +
                                      form.flyingCrossText + form.silverStarText +
                                      form.airForceCrossText + form.medalOfHonorText;
            EXPECT_EQ(flags, c.flags) << int(c.statusMedals);
            EXPECT_EQ(form.nameText, "A" + std::string(app::PilotForm::nameWidth - 1, ' '));
        }
    }
}

// The first character weighs 128 and the eighth 1, and a digit multiplies its weight, even above
// 1: "01111112" is 126 + 2 = 128. Spaces and letters count as 0, missing characters add nothing,
// and a ninth is ignored.
TEST(ByteConversionsTest, BitsToByte) {
    const struct {
        std::string bits;
        int byte;
    } cases[] = {
        {" 1000000", 64},  {" 1111111", 127}, {" 0000000", 0},  {" 0000001", 1},
        {"11111111", 255}, {"00000002", 2},   {"00000009", 9},  {"x1a00b00", 64},
        {"1", 128},        {"", 0},           {"000000011", 1}, {"01111112", 128},
    };
    for (const auto& c : cases) EXPECT_EQ(app::BitsToByte(c.bits), c.byte) << '"' << c.bits << '"';
}

// The first two sums are 256, just one more than a byte holds: 2 * 128, and 254 + 2.
TEST(ByteConversionsTest, BitsAddingUpBeyondAByteAreAnIllegalFunctionCall) {
    for (const char* bits : {"20000000", "11111112", "99999999"}) {
        EXPECT_EQ(fatalMessageOf([&] { app::BitsToByte(bits); }),
                  failure::message::illegalFunctionCall)
            << bits;
    }
}

// A half goes to the even neighbour, so 1.5 and 2.5 both give 2. The range applies to the rounded
// value, which is why 255.4 still passes as 255.
TEST(ByteConversionsTest, NumberToByteRoundsHalfToEven) {
    const struct {
        float number;
        int byte;
    } cases[] = {{0, 0},    {6, 6},        {0.5f, 0},  {1.5f, 2},    {2.5f, 2},
                 {3.7f, 4}, {254.5f, 254}, {255, 255}, {255.4f, 255}};
    for (const auto& c : cases) EXPECT_EQ(app::NumberToByte(c.number), c.byte) << c.number;
}

// The limits work in two stages. 255.5 rounds to 256, which fits a 16-bit integer but not a byte:
// illegal function call. 32767.5 rounds to 32768, too large even for the 16-bit integer: overflow.
// Infinity and NaN count as overflow too.
TEST(ByteConversionsTest, NumberToByteFailures) {
    const struct {
        float number;
        int message;
    } cases[] = {
        {255.5f, failure::message::illegalFunctionCall},
        {256, failure::message::illegalFunctionCall},
        {300, failure::message::illegalFunctionCall},
        {32767.4f, failure::message::illegalFunctionCall},
        {32767.5f, failure::message::overflow},
        {40000, failure::message::overflow},
        {6e9f, failure::message::overflow},
        {INFINITY, failure::message::overflow},
        {NAN, failure::message::overflow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatalMessageOf([&] { app::NumberToByte(c.number); }), c.message) << c.number;
    }
}

// RoundToLong is held to the 32-bit range and RoundToInteger to the 16-bit one, both after
// rounding half to even. So -32768.5 is accepted as -32768, while 32767.5 becomes 32768 and
// overflows.
TEST(ByteConversionsTest, RoundToTheRecordIntegers) {
    EXPECT_EQ(app::RoundToLong(2147483647.0), 2147483647);
    EXPECT_EQ(app::RoundToLong(-2147483648.0), INT32_MIN);
    EXPECT_EQ(app::RoundToLong(2.5), 2);
    EXPECT_EQ(app::RoundToLong(3.5), 4);
    EXPECT_EQ(app::RoundToInteger(32767.0), 32767);
    EXPECT_EQ(app::RoundToInteger(-32768.5), -32768);
    EXPECT_EQ(app::RoundToInteger(0.5), 0);
    // NaN needs its own entry: it compares false with every bound, so a check that only asks
    // whether the number is too large or too small would let it through.
    for (double number : {2147483647.5, 6e9, -2147483649.0, double(INFINITY), double(NAN)}) {
        EXPECT_EQ(fatalMessageOf([&] { app::RoundToLong(number); }), failure::message::overflow)
            << number;
    }
    for (double number : {32767.5, 40000.0, -32769.0, double(NAN)}) {
        EXPECT_EQ(fatalMessageOf([&] { app::RoundToInteger(number); }), failure::message::overflow)
            << number;
    }
}

}  // namespace
