#pragma once
#include <cstdint>
#include <optional>

namespace pc {

// Shift state byte of the BIOS keyboard data area.
namespace shift {
inline constexpr uint8_t rightShift = 0x01;
inline constexpr uint8_t leftShift = 0x02;
inline constexpr uint8_t ctrl = 0x04;
inline constexpr uint8_t alt = 0x08;
inline constexpr uint8_t scrollLock = 0x10;
inline constexpr uint8_t numLock = 0x20;
inline constexpr uint8_t capsLock = 0x40;
inline constexpr uint8_t insert = 0x80;
inline constexpr uint8_t heldKeys = rightShift | leftShift | ctrl | alt;
}  // namespace shift

// One keystroke as the enhanced BIOS keyboard service stores it, with the
// Shift, Ctrl and Alt keys that were held when it was typed (a terminal
// reports modifiers with the key, not as separate presses).
struct BiosKey {
    uint8_t scan = 0;
    uint8_t character = 0;
    uint8_t held = 0;  // bits 0-3 of the shift state

    constexpr uint16_t word() const { return static_cast<uint16_t>(scan << 8 | character); }
    static constexpr BiosKey fromWord(uint16_t word, uint8_t held = 0) {
        return BiosKey{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF), held};
    }
    friend constexpr bool operator==(const BiosKey&, const BiosKey&) = default;
};

// What the standard (non-enhanced) read-key service reports for a buffered
// key: grey cursor keys lose their E0 marker, keypad Enter and / look like
// the main keys, and keys that only the enhanced service knows are dropped.
std::optional<BiosKey> toStandardService(BiosKey key);

}  // namespace pc
