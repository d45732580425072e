#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// Conversions between the one-byte fields of a record and form values.
int16_t ByteToNumber(uint8_t byte);
// Eight "0"/"1" characters, most significant bit first.
std::string ByteToBits(uint8_t byte);
// Weights 128 ... 1 from the first character; a digit counts its value times
// its weight, anything else 0. A sum above 255 is an illegal function call.
uint8_t BitsToByte(std::string_view bits);
// Rounds half to even; 256-32767 is an illegal function call, 32767.5 or
// more an overflow (both end the program).
uint8_t NumberToByte(float number);

// Rounds half to even into the record's integers; out of range is an overflow.
int32_t RoundToLong(double number);
int16_t RoundToInteger(double number);

}  // namespace app
