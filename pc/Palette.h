#pragma once
#include <array>
#include <cstdint>

namespace pc {

// The colours of the PC's text modes as 0xRRGGBB, by colour number: the
// eight dark ones (6 is brown, not dark yellow), then their bright forms.
inline constexpr std::array<uint32_t, 16> textPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace pc
