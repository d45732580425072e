#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/TextVideo.h"

namespace terminal {

struct TerminalSize {
    int columns = pc::TextVideo::columns;
    int rows = pc::TextVideo::rows;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Turns video page 0 into the bytes that bring a terminal up to date. It keeps
// a copy of what the terminal shows, so a frame carries only the cells that
// changed, the shortest cursor moves and colour changes as differences.
// The terminal is expected to be in UTF-8 with autowrap off.
class ScreenRenderer {
  public:
    // The bytes that make the terminal show page 0 as it is now (empty when
    // nothing changed). While the terminal is too small, a notice instead.
    std::string frame(const pc::TextVideo& video);
    // The terminal has (or may have) a new size: the next frame redraws everything.
    void resize(TerminalSize size);
    // The terminal's contents and modes are no longer known (someone else used
    // it): the next frame redraws everything.
    void invalidate();
    bool tooSmall() const;
    TerminalSize size() const { return size_; }

    // What is shown while the terminal is too small for the PC screen; lines
    // are separated by \n.
    static std::string tooSmallNotice(TerminalSize size);

  private:
    struct Cell {
        uint8_t character = 0;
        uint8_t attribute = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Position {
        int row = 0;
        int column = 0;
    };

    static Cell cellAt(const pc::TextVideo& video, int row, int column);
    void drawNotice(std::string& out);
    void startFullRedraw(std::string& out);
    void drawCells(std::string& out, const pc::TextVideo& video, bool everything);
    void drawCursor(std::string& out, const pc::TextVideo& video);
    void moveTo(std::string& out, const pc::TextVideo& video, int row, int column);
    void setAttribute(std::string& out, uint8_t attribute);
    void put(std::string& out, int row, int column, Cell cell);

    std::array<Cell, pc::TextVideo::columns * pc::TextVideo::rows> shown_{};
    TerminalSize size_{};
    bool screenKnown_ = false;
    bool noticeShown_ = false;
    // The terminal's state as far as we know it; empty means unknown.
    std::optional<uint8_t> pen_;
    std::optional<Position> at_;
    std::optional<bool> cursorShown_;
    std::optional<int> cursorStyle_;
};

}  // namespace terminal
