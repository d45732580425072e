#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The 32 bytes of a pilot record: the name padded with spaces to 22 bytes
// (include a '\0' in name to end it early), then the numbers little-endian.
std::vector<uint8_t> recordBytes(const std::string& name, int32_t score, int16_t best, uint8_t rank,
                                 uint8_t status, uint8_t theater, uint8_t difficulty);

// A whole file: two leading bytes, the records given (padded to eight with
// plain pilots), and a tail that must survive every write.
std::vector<uint8_t> hallOfFame(const std::vector<std::vector<uint8_t>>& records);

// The file with pilot n's (0-7) name and total score as the edit form saves
// them: the name's CP437 bytes, a '\0' ending it, blanks up to 22 bytes.
std::vector<uint8_t> withNameAndScore(std::vector<uint8_t> file, int pilot, const std::string& name,
                                      int32_t score);

}  // namespace testing_support
