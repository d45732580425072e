#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/TextVideo.h"

namespace screen {

// attribute = background * 16 + foreground, with a foreground above 15
// (unsigned) taken as a blinking one. Arguments by reference, as callers pass them.
void MakeAttribute(int16_t& attribute, int16_t& foreground, int16_t& background);

// Paints character cells straight into text memory; moves no cursor and
// leaves the console's colours alone.
class DirectVideo {
  public:
    static constexpr uint16_t monochromeSegment = 0xB000;
    static constexpr uint16_t colourSegment = 0xB800;

    explicit DirectVideo(pc::TextVideo& video) : video_(video) {}

    // Writes every character of text (code 0 included) from row, column of
    // page in the low byte of attribute. Pages above 3 write nothing.
    void VideoWrite(const std::string& text, int16_t& page, int16_t& row, int16_t& column,
                    int16_t& attribute);
    // The field editor's form: at most cells.size() characters, stopping at
    // the first code 0; no page check.
    void VideoWriteBuffer(int16_t row, int16_t column, int16_t page, uint8_t attribute,
                          std::span<const uint8_t> cells);
    // One cell of VideoWriteBuffer's form whose character is known not to be
    // code 0: a typed key's cell, stored with no search and no run to work out.
    void VideoWriteCell(int16_t row, int16_t column, int16_t page, uint8_t attribute,
                        uint8_t character) {
        if (videoSegment_ == 0xFF) DetectVideoAdapter();
        if (page >= 0 && page <= 3 && row >= 1 && row <= pc::TextVideo::rows && column >= 1 &&
            column <= pc::TextVideo::columns) {
            video_.setCell(page, row - 1, column - 1, character, attribute);
            return;
        }
        VideoWriteBuffer(row, column, page, attribute, std::span(&character, 1));
    }
    // The text memory segment, found on first use and kept for the run.
    uint16_t DetectVideoAdapter();

  private:
    void store(uint16_t offset, uint8_t character, uint8_t attribute);
    void storeRun(uint16_t offset, std::string_view characters, uint8_t attribute);
    // The cells within one row of the screen, stored as storeRun stores
    // them; false, storing nothing, for a run that is not.
    bool storeWithinRow(int page, int row, int column, std::string_view characters,
                        uint8_t attribute);

    pc::TextVideo& video_;
    uint16_t videoSegment_ = 0xFF;
};

}  // namespace screen
