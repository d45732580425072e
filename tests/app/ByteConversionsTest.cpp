#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FatalMessage.h"
#include "app/ByteConversions.h"
#include "app/PilotForm.h"
#include "failure/FatalError.h"

namespace {

using testing_support::fatalMessageOf;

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

TEST(ByteConversionsTest, BitsAddingUpBeyondAByteAreAnIllegalFunctionCall) {
    for (const char* bits : {"20000000", "11111112", "99999999"}) {
        EXPECT_EQ(fatalMessageOf([&] { app::BitsToByte(bits); }),
                  failure::message::illegalFunctionCall)
            << bits;
    }
}

TEST(ByteConversionsTest, NumberToByteRoundsHalfToEven) {
    const struct {
        float number;
        int byte;
    } cases[] = {{0, 0},    {6, 6},        {0.5f, 0},  {1.5f, 2},    {2.5f, 2},
                 {3.7f, 4}, {254.5f, 254}, {255, 255}, {255.4f, 255}};
    for (const auto& c : cases) EXPECT_EQ(app::NumberToByte(c.number), c.byte) << c.number;
}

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

TEST(ByteConversionsTest, RoundToTheRecordIntegers) {
    EXPECT_EQ(app::RoundToLong(2147483647.0), 2147483647);
    EXPECT_EQ(app::RoundToLong(-2147483648.0), INT32_MIN);
    EXPECT_EQ(app::RoundToLong(2.5), 2);
    EXPECT_EQ(app::RoundToLong(3.5), 4);
    EXPECT_EQ(app::RoundToInteger(32767.0), 32767);
    EXPECT_EQ(app::RoundToInteger(-32768.5), -32768);
    EXPECT_EQ(app::RoundToInteger(0.5), 0);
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
