#pragma once
#include <array>
#include <cstdint>

namespace pc {

// The colour adapter's text memory and the BIOS video state that goes with it.
// Rows and columns here are 0-based, as the BIOS counts them.
struct TextVideo {
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    static constexpr int pageBytes = 4096;
    static constexpr int pages = 8;  // the 32 KiB window at B800h in 80 x 25 text mode
    static constexpr uint16_t hiddenCursor = 0x1600;

    struct Cursor {
        uint8_t row = 0;
        uint8_t column = 0;
    };

    TextVideo();

    std::array<uint8_t, pageBytes * pages> memory{};
    std::array<Cursor, pages> cursor{};
    uint16_t cursorShape = 0x0607;  // start scan line << 8 | end scan line

    // The BIOS equipment word that adapter detection reads: 80 x 25 colour
    // start-up mode.
    uint16_t equipmentWord = 0x0020;

    static constexpr int offsetOf(int page, int row, int column) {
        return page * pageBytes + row * columns * 2 + column * 2;
    }
    uint8_t character(int page, int row, int column) const {
        return memory[offsetOf(page, row, column)];
    }
    uint8_t attribute(int page, int row, int column) const {
        return memory[offsetOf(page, row, column) + 1];
    }
    void setCell(int page, int row, int column, uint8_t ch, uint8_t attr) {
        memory[offsetOf(page, row, column)] = ch;
        memory[offsetOf(page, row, column) + 1] = attr;
    }
    bool cursorVisible() const;
};

}  // namespace pc
