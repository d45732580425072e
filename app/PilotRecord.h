#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace app {

// One pilot as the game stores it: 32 bytes, little-endian, no gaps.
struct PilotRecord {
    static constexpr std::size_t size = 32;
    static constexpr std::size_t nameLength = 22;
    static constexpr int pilotCount = 8;

    // The 1-based byte position of pilot 1-8's record in the file.
    static constexpr int32_t filePosition(int pilotNumber) {
        return 3 + static_cast<int32_t>(size) * (pilotNumber - 1);
    }

    std::array<uint8_t, nameLength> name{};
    int32_t totalScore = 0;
    int16_t bestMission = 0;
    uint8_t rank = 0;
    uint8_t statusMedals = 0;  // bits: 6 retired, 5 dead, 4-0 the medals
    uint8_t theater = 0;
    uint8_t difficulty = 0;

    static PilotRecord fromBytes(std::span<const uint8_t, size> bytes);
    std::array<uint8_t, size> toBytes() const;
    friend bool operator==(const PilotRecord&, const PilotRecord&) = default;
};

}  // namespace app
