/*
 * Converts between a record's bytes and numbers or bit texts, and rounds numbers to 16 or 32 bits.
 * Fractions round half to even before the final range check, and a value out of range goes to
 * fail() with its conversion's location.
 */
#include "app/ByteConversions.h"

#include <cmath>

#include "failure/FatalError.h"
#include "pc/Rounding.h"

namespace app {

namespace {
using failure::fail;
namespace message = failure::message;

constexpr failure::ErrorLocation numberToByteAt{0x1B04, 0x0016};
constexpr failure::ErrorLocation bitsToByteAt{0x1B04, 0x0072};
constexpr failure::ErrorLocation roundToIntegerAt{0x1B04, 0x00C5};

// Half to even, as the PC's number conversions round.
double roundHalfEven(double number) {
    return pc::roundHalfEven(number);
}
}  // namespace

int16_t ByteToNumber(uint8_t byte) {
    return byte;
}

std::string ByteToBits(uint8_t byte) {
    std::string bits(8, '0');
    for (int k = 0; k < 8; ++k) {
        // The first character tests bit 7, so 5 gives "00000101".
        if (byte & (1 << (7 - k))) bits[k] = '1';
    }
    return bits;
}

uint8_t BitsToByte(std::string_view bits) {
    int sum = 0;
    for (std::size_t k = 0; k < 8 && k < bits.size(); ++k) {
        // Weights run from the left even in a short text: "1" gives 128, "02" also 128, and "2"
        // gives 256, which fails below.
        if (bits[k] >= '0' && bits[k] <= '9') sum += (bits[k] - '0') << (7 - k);
    }
    if (sum > 255) fail(message::illegalFunctionCall, bitsToByteAt);
    return static_cast<uint8_t>(sum);
}

uint8_t NumberToByte(float number) {
    // Converting to a 16-bit integer first: outside it is an overflow, inside
    // but beyond a byte an illegal function call.
    if (!(number < 32767.5f && number >= -32768.5f)) fail(message::overflow, numberToByteAt);
    const double rounded = roundHalfEven(number);
    // Checked after rounding: 255.5 becomes 256 and fails, while -0.5 becomes zero and passes.
    if (rounded < 0 || rounded > 255) fail(message::illegalFunctionCall, numberToByteAt);
    return static_cast<uint8_t>(rounded);
}

int32_t RoundToLong(double number) {
    const double rounded = std::isfinite(number) ? roundHalfEven(number) : NAN;
    // Infinities were turned into NaN above; NaN fails both comparisons, so the negated test
    // catches it.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        fail(message::overflow, roundToIntegerAt);
    return static_cast<int32_t>(rounded);
}

int16_t RoundToInteger(double number) {
    const double rounded = std::isfinite(number) ? roundHalfEven(number) : NAN;
    // 32767.5 rounds to 32768 and overflows; -32768.5 rounds to -32768 and fits.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) fail(message::overflow, roundToIntegerAt);
    return static_cast<int16_t>(rounded);
}

}  // namespace app
