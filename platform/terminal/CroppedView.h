#pragma once
#include <cstdint>
#include <memory>

#include "pc/TextVideo.h"

namespace terminal {

// What a window smaller than the PC's screen shows of page 0: the part that
// holds the cursor, following it as it moves (kept off the marked edges),
// and the part at the top left while no cursor shows. Where the screen goes
// on past an edge of the window, that edge is marked: its cells in swapped
// colours, and a blank there whose neighbours along the edge are blank too
// an arrow pointing at the rest.
//
// The part is a page of its own, at the top left, drawn by the renderer as
// it draws the whole screen; its cells outside the window never change.
class CroppedView {
  public:
    struct Origin {
        int row = 0;
        int column = 0;
        friend bool operator==(const Origin&, const Origin&) = default;
    };

    // The page a window of columns x rows shows of `video` now.
    const pc::TextVideo& follow(const pc::TextVideo& video, int columns, int rows);
    // The cell of page 0 at the window's top left, as follow last placed it.
    Origin origin() const { return origin_; }

    // What a marked edge's cell shows: the colours swapped, blinking kept.
    static uint8_t markedAttribute(uint8_t attribute) {
        return static_cast<uint8_t>((attribute & 0x80) | (attribute & 0x07) << 4 |
                                    (attribute >> 4 & 0x07));
    }
    // The arrows in the blanks of each edge (CP437).
    static constexpr uint8_t upArrow = 0x18;
    static constexpr uint8_t downArrow = 0x19;
    static constexpr uint8_t rightArrow = 0x1A;
    static constexpr uint8_t leftArrow = 0x1B;

  private:
    // Made when a window is first smaller: most runs never need its 32 KiB.
    std::unique_ptr<pc::TextVideo> view_;
    Origin origin_;
};

}  // namespace terminal
