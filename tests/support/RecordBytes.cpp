/*
 * Builds pilot records and whole files byte by byte, so that tests can compare them with what the
 * program reads and writes.
 */
#include "RecordBytes.h"

#include <algorithm>

namespace testing_support {

std::vector<uint8_t> recordBytes(const std::string& name, int32_t score, int16_t best, uint8_t rank,
                                 uint8_t status, uint8_t theater, uint8_t difficulty) {
    std::vector<uint8_t> bytes(name.begin(), name.end());
    // Pads a short name, and cuts a longer one to 22 bytes so that the numbers keep their places.
    bytes.resize(22, ' ');
    // Lowest byte first: 123456789 is 075BCD15h and becomes 15 CD 5B 07.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(score) >> (8 * i)));
    bytes.push_back(static_cast<uint8_t>(best));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(best) >> 8));
    bytes.insert(bytes.end(), {rank, status, theater, difficulty});
    return bytes;
}

std::vector<uint8_t> hallOfFame(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> file{0xAB, 0xCD};
    // Records past the eighth are ignored, so the file has 2 + 8 * 32 + 3 = 261 bytes.
    for (std::size_t n = 0; n < 8; ++n) {
        const auto record =
            n < records.size()
                ? records[n]
                : recordBytes(std::string("Pilot ") + char('1' + n) + '\0',
                              static_cast<int32_t>(n * 1000), static_cast<int16_t>(n),
                              static_cast<uint8_t>(n % 7), 0, 1, 1);
        file.insert(file.end(), record.begin(), record.end());
    }
    file.insert(file.end(), {0x11, 0x22, 0x33});
    return file;
}

std::vector<uint8_t> withNameAndScore(std::vector<uint8_t> file, int pilot, const std::string& name,
                                      int32_t score) {
    const auto record = recordBytes(name + '\0', score, 0, 0, 0, 0, 0);
    // Pilot 2 starts at 2 + 32 * 2 = 66. The zeros passed for the other fields are not copied.
    const auto at = file.begin() + 2 + 32 * pilot;
    std::copy(record.begin(), record.begin() + 26, at);  // the name and the score
    return file;
}

}  // namespace testing_support
