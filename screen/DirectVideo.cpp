#include "screen/DirectVideo.h"

namespace screen {

namespace {
uint16_t cellOffset(int16_t row, int16_t column) {
    // Row 2, column 5 gives 160 + 8 = 168. Row 0 wraps to a high offset, 65376 for column 1, which
    // store() clips.
    return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}
}  // namespace

void MakeAttribute(int16_t& attribute, int16_t& foreground, int16_t& background) {
    uint16_t fore = static_cast<uint16_t>(foreground);
    uint16_t back = static_cast<uint16_t>(background);
    // Foreground 20 on background 1 becomes 4 on 9, so the attribute is 9 * 16 + 4 = 148, with the
    // blink bit set.
    if (fore > 15) {
        fore = static_cast<uint16_t>(fore - 16);
        back = static_cast<uint16_t>(back + 8);
    }
    attribute = static_cast<int16_t>(static_cast<uint16_t>(back * 16 + fore));
}

uint16_t DirectVideo::DetectVideoAdapter() {
    // 0xFF is neither segment, so it can mark that detection has not run yet.
    if (videoSegment_ != 0xFF) return videoSegment_;
    videoSegment_ = (video_.equipmentWord & 0x30) == 0x30 ? monochromeSegment : colourSegment;
    return videoSegment_;
}

void DirectVideo::VideoWrite(const std::string& text, int16_t& page, int16_t& row, int16_t& column,
                             int16_t& attribute) {
    if (static_cast<uint16_t>(page) > 3) return;
    DetectVideoAdapter();
    const auto attr = static_cast<uint8_t>(attribute & 0xFF);
    if (storeWithinRow(page, row, column, text, attr)) return;
    storeRun(static_cast<uint16_t>(cellOffset(row, column) + page * 4096), text, attr);
}

void DirectVideo::VideoWriteBuffer(int16_t row, int16_t column, int16_t page, uint8_t attribute,
                                   std::span<const uint8_t> cells) {
    DetectVideoAdapter();
    std::string_view characters(reinterpret_cast<const char*>(cells.data()), cells.size());
    characters = characters.substr(0, characters.find('\0'));
    if (storeWithinRow(page, row, column, characters, attribute)) return;
    storeRun(static_cast<uint16_t>(cellOffset(row, column) + page * 4096), characters, attribute);
}

// A field, a label: within a row of one of the first four pages, the cells
// are the row's own, with nothing to work out from the offset.
bool DirectVideo::storeWithinRow(int page, int row, int column, std::string_view characters,
                                 uint8_t attribute) {
    using pc::TextVideo;
    if (page < 0 || page > 3 || row < 1 || row > TextVideo::rows || column < 1 ||
        static_cast<std::size_t>(column - 1) + characters.size() > TextVideo::columns)
        return false;
    video_.setCells(page, row - 1, column - 1, characters, attribute);
    return true;
}

// The cells one after another from `offset`, each stored as store() does;
// a run within one row of a page (a field, a label) in one write.
void DirectVideo::storeRun(uint16_t offset, std::string_view characters, uint8_t attribute) {
    using pc::TextVideo;
    // Offset 4264 splits into page 1 and 168 within it, hence row 1, column 4, counted from 0; up
    // to 76 characters then fit the row. Odd offsets, the bytes after row 24 and runs that cross a
    // row's end take the loop below.
    const std::size_t within = offset % TextVideo::pageBytes;
    const std::size_t row = within / (TextVideo::columns * 2);
    const std::size_t column = within % (TextVideo::columns * 2) / 2;
    const std::size_t end = std::size_t{offset} + 2 * characters.size();
    if (offset % 2 == 0 && row < TextVideo::rows &&
        column + characters.size() <= TextVideo::columns && end <= video_.memory.size()) {
        video_.setCells(static_cast<int>(offset / TextVideo::pageBytes), static_cast<int>(row),
                        static_cast<int>(column), characters, attribute);
        return;
    }
    for (char ch : characters) {
        store(offset, static_cast<uint8_t>(ch), attribute);
        // The offset wraps from 65534 to 0, so a run that begins past the memory can come back in
        // at its start.
        offset = static_cast<uint16_t>(offset + 2);
    }
}

// Both segments are the one screen here, and no adapter snows: nothing waits for retrace.
void DirectVideo::store(uint16_t offset, uint8_t character, uint8_t attribute) {
    // The sum is wider than 16 bits and can't wrap; the last offset that passes is 32766, whose
    // attribute is the final byte.
    if (offset + 1u >= video_.memory.size()) return;  // past the adapter's memory: clipped
    video_.setCellAt(offset, character, attribute);
}

}  // namespace screen
