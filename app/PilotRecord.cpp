/*
 * Translates a pilot record to and from its 32 bytes in the file, building numbers byte by byte so
 * that the host's byte order and struct padding play no part.
 */
#include "app/PilotRecord.h"

#include <algorithm>

namespace app {

PilotRecord PilotRecord::fromBytes(std::span<const uint8_t, size> bytes) {
    PilotRecord record;
    std::copy_n(bytes.begin(), nameLength, record.name.begin());
    // Each byte is widened to unsigned before the shift, since a top byte of 128 or more would
    // reach an int's sign bit; D2 04 00 00 reads as 1234.
    record.totalScore = static_cast<int32_t>(
        static_cast<uint32_t>(bytes[22]) | static_cast<uint32_t>(bytes[23]) << 8 |
        static_cast<uint32_t>(bytes[24]) << 16 | static_cast<uint32_t>(bytes[25]) << 24);
    record.bestMission = static_cast<int16_t>(bytes[26] | bytes[27] << 8);
    record.rank = bytes[28];
    record.statusMedals = bytes[29];
    // Theater comes before difficulty in the bytes, the reverse of the form's order.
    record.theater = bytes[30];
    record.difficulty = bytes[31];
    return record;
}

std::array<uint8_t, PilotRecord::size> PilotRecord::toBytes() const {
    std::array<uint8_t, size> bytes{};
    std::copy(name.begin(), name.end(), bytes.begin());
    const auto score = static_cast<uint32_t>(totalScore);
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<uint8_t>(score >> (8 * i));
    const auto mission = static_cast<uint16_t>(bestMission);
    bytes[26] = static_cast<uint8_t>(mission);
    bytes[27] = static_cast<uint8_t>(mission >> 8);
    bytes[28] = rank;
    bytes[29] = statusMedals;
    bytes[30] = theater;
    bytes[31] = difficulty;
    return bytes;
}

}  // namespace app
