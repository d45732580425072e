#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pc/FrameDiff.h"
#include "pc/TextVideo.h"
#include "terminal/CroppedView.h"
#include "terminal/MovePlanner.h"
#include "terminal/SizeNotice.h"
#include "terminal/TerminalOutput.h"

namespace terminal {

class PendingBytes;

// Turns video page 0 into the bytes that bring a terminal up to date, in the
// terminal's own sequences and character set. The cells that changed since
// the last frame come from the frame diff every platform shares; what the
// renderer keeps is whether the terminal still shows that frame, and its
// pen, character set and cursor, so a frame carries only those cells, the
// shortest cursor moves and attribute changes as differences.
// The terminal is expected to have autowrap off where it can.
class ScreenRenderer {
  public:
    // The forms xterm-compatible terminals share, in UTF-8.
    ScreenRenderer() = default;
    explicit ScreenRenderer(TerminalOutput output);

    // The bytes that make the terminal show page 0 as it is now (empty when
    // nothing changed). A terminal one row short shows the screen without its
    // blank row 23; a smaller one the part that holds the cursor (CroppedView),
    // down to the smallest view; smaller still, a notice instead.
    std::string frame(const pc::TextVideo& video);
    // The same, appended to `out`: a caller that keeps its buffer allocates once.
    void frame(const pc::TextVideo& video, std::string& out);
    // What frame(video) shows in place of page 0: the notice.
    bool showsNotice(const pc::TextVideo& video) const;
    // The terminal has (or may have) a new size: the next frame redraws everything.
    void resize(TerminalSize size);
    // The terminal's contents and modes are no longer known (someone else used
    // it): the next frame redraws everything.
    void invalidate();
    // Too small for all of page 0 (maybe not for all but row 23 of it).
    bool tooSmall() const {
        return size_.columns < pc::TextVideo::columns || size_.rows < pc::TextVideo::rows;
    }
    // The smallest window that shows part of page 0; the notice below it. By
    // default the PC's screen: the notice in any smaller window.
    void setSmallestView(TerminalSize size) { smallestView_ = size; }
    // What undoes the attributes and cursor looks the frames have set; to be
    // sent before the terminal's modes are put back.
    std::string leaveSequence() const;
    // The same for any state the frames may have left: for a crash, when
    // nothing is known.
    std::string fullLeaveSequence() const;
    TerminalSize size() const { return size_; }
    const TerminalOutput& output() const { return output_; }

    // What is shown while the terminal is smaller than `least`; lines are
    // separated by \n. Each brevity up to the last says less than the one
    // before, for a window too small for it; Esc is told of at every one.
    static constexpr int briefest = briefestNotice;
    static std::string tooSmallNotice(TerminalSize size, TerminalSize least, int brevity = 0) {
        return terminal::tooSmallNotice(size, least, brevity);
    }

    // For tests: every run and move weighed in full, none taken from the
    // tables in the frame's own loop or answered before weighing. The bytes
    // must not change.
    void weighEveryRun() { weighEveryRun_ = true; }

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
    // The terminal's attributes: ANSI colour numbers (-1 the default), bold, blink, reverse.
    struct Pen {
        int8_t foreground = -1;
        int8_t background = -1;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    enum class Look { underline, block };
    // One or two scan lines is the underline cursor; anything taller reads as a block.
    static Look lookOf(uint16_t shape) {
        return (shape & 0x1F) - ((shape >> 8) & 0x1F) + 1 <= 2 ? Look::underline : Look::block;
    }

    // How page 0 goes onto the terminal: whole; without the row that a
    // terminal one row short leaves out (the rows below move up by one); the
    // part a smaller window holds, drawn as a page of its own; or not at all,
    // the notice in its place.
    enum class Layout { whole, folded, cropped, notice };
    static constexpr int foldedRow = pc::TextVideo::rows - 3;
    Layout layoutFor(const pc::TextVideo& video) const;
    bool foldable(const pc::TextVideo& video) const;
    // The terminal's row for a row of page 0.
    int screenRow(int row) const {
        return layout_ == Layout::folded && row > foldedRow ? row - 1 : row;
    }

    static Cell cellAt(const pc::TextVideo& video, int row, int column) {
        return {video.character(0, row, column), video.attribute(0, row, column)};
    }
    static bool isBlank(Cell cell) { return cell.character == ' ' || cell.character == 0; }

    // The screen as a whole (ScreenRenderer.cpp).
    void drawNotice(std::string& out);
    void startFullRedraw(std::string& out, const std::optional<Pen>& clearPen = {});
    static bool looksErased(Pen pen, Pen erasing);
    std::optional<Pen> clearPenFor(const pc::TextVideo& video) const;
    // The terminal cleared for a full redraw; the pen it was cleared in, if any.
    std::optional<Pen> startScreen(std::string& out, const pc::TextVideo& video);
    // Every cell the clear does not show as it should, within the window.
    void drawScreen(std::string& out, const pc::TextVideo& video,
                    const std::optional<Pen>& clearPen);

    // The runs drawn (ScreenDiff.cpp).
    void drawCells(std::string& out, const pc::TextVideo& video,
                   std::span<const pc::FrameDiff::Run> runs);
    // drawCells' usual case after a typed character: one changed cell where
    // the terminal's cursor is; false where drawCells must draw the runs.
    bool drawsTypedCell(std::string& out, const pc::TextVideo& video,
                        std::span<const pc::FrameDiff::Run> runs) {
        if (runs.size() != 1) return false;
        const pc::FrameDiff::Run run = runs[0];
        return run.end == run.first + 1 && at_ && at_->row == run.row && at_->column == run.first &&
               drawTypedCell(out, video, run.row, run.first);
    }
    bool drawTypedCell(std::string& out, const pc::TextVideo& video, int row, int column);
    struct Quick;
    [[gnu::always_inline]] inline void takeUp(Quick& quick, PendingBytes& pending) const;
    [[gnu::always_inline]] inline void handBack(const Quick& quick, PendingBytes& pending);
    // The changed cells [column, end) of a row; `lastOfRow`: none after them on the row.
    [[gnu::always_inline]] inline void drawChanges(std::string& out, PendingBytes& pending,
                                                   const pc::TextVideo& video, int row, int column,
                                                   int end, bool lastOfRow, Quick& quick);
    // The usual run's start: where its single cells' glyphs go, after the
    // move to `column` written at `bytes`; null where drawRun must take it.
    [[gnu::always_inline]] inline char* quickStart(const uint8_t* now, int row, int column,
                                                   int atRow, int atColumn, unsigned pen,
                                                   char* bytes) const;
    // The single cells from `column` on, in whatever pens they take; the column after them.
    [[gnu::always_inline]] inline int quickSingles(std::string& out, PendingBytes& pending,
                                                   const uint8_t* now, int column, int end,
                                                   int singlesEnd, unsigned& pen, char*& bytes);
    void drawRun(std::string& out, PendingBytes& text, const pc::TextVideo& video, int row,
                 int start, int end, bool lastOfRow);
    int singlesLimitFor(int row) const;
    int drawSingles(std::string& out, PendingBytes& text, const uint8_t* cells, int row, int column,
                    int end, int singlesEnd);
    void drawSame(std::string& out, int row, int column, int count, Cell cell, bool lastOfRow);
    bool erases(Cell cell) const;
    void drawOne(std::string& out, int row, int column, Cell cell);
    void advance(int row, int column);
    static char* rewriteIfShorter(const uint8_t* cells, const Glyph* glyphs, unsigned pen, int from,
                                  int column, char* bytes, char* moved);

    // The pen and the character set (ScreenPens.cpp).
    static std::array<Pen, 256> pensFor(const TerminalOutput& output);
    [[gnu::noinline]] char* switchPen(std::string& out, PendingBytes& text, char* bytes,
                                      uint8_t attribute, bool alternate);
    // The attribute the pen is known to be (-1 none) and the character set, as one key.
    unsigned penKey() const {
        return static_cast<unsigned>(penAttribute_) | unsigned{alternateCharset_} << 8;
    }
    void setPen(std::string& out, Pen pen) {
        if (!(pen_ == pen)) changePen(out, pen);
    }
    void changePen(std::string& out, Pen pen);
    // The bytes from pen_ to `pen`; whether they reset the attributes.
    bool writePenChange(std::string& out, Pen pen);
    void writeCombinedPenChange(std::string& out, Pen pen) const;
    void setAlternateCharset(std::string& out, bool on) {
        if (alternateCharset_ != on) switchCharset(out, on);
    }
    void switchCharset(std::string& out, bool on);

    // The cursor's moves (ScreenMoves.cpp).
    int rewriteCost(const pc::TextVideo& video, int row, int from, int to) const;
    Move planMove(int pcRow, int column) const;
    template <class Out>
    void appendMove(Out& out, const Move& move, int pcRow, int column) const;
    // The move moveTo would make, where the planner's tables settle it
    // (cursor known, no wrap pending, no cells ahead on the row that
    // rewriting might replace it with); false where it must be weighed.
    // The move's bytes at `out` (with room for 48), where they end; null, nothing written.
    char* quickMove(char* out, int row, int column);
    // Moves the cursor; a short relative move goes into `pending`, where
    // given, after what it holds; any other bytes after those go out.
    void moveTo(std::string& out, const pc::TextVideo& video, int row, int column,
                PendingBytes* pending = nullptr) {
        if (!isAt(row, column)) moveToElsewhere(out, video, row, column, pending);
    }
    void moveToElsewhere(std::string& out, const pc::TextVideo& video, int row, int column,
                         PendingBytes* pending);
    // The cell just passed written again, where that is a byte and nothing to weigh.
    bool passOne(std::string& out, const pc::TextVideo& video, int row, int column,
                 PendingBytes* pending);
    // The rest of moveTo: rewriting the cells ahead weighed against the plan.
    void weighMove(std::string& out, const pc::TextVideo& video, int row, int column,
                   PendingBytes* pending);
    bool isAt(int row, int column) const {
        return at_ && at_->row == row && at_->column == column && !wrapPending_;
    }
    void appendCursorAddress(std::string& out, int row, int column) const;
    void drawCursor(std::string& out, const pc::TextVideo& video);
    // drawCursor's usual case, where its shape did not change; false where
    // drawCursor must see to it. Only a cursor on the cell the terminal's is
    // on or the next may be answered: the frames of other keys seldom leave
    // it so, and are told at once.
    bool cursorFollows(std::string& out, const pc::TextVideo& video) {
        const pc::TextVideo::Cursor cursor = video.cursor[0];
        return at_ && at_->row == cursor.row &&
               static_cast<unsigned>(cursor.column - at_->column) <= 1 &&
               cursorFollowsNear(out, video);
    }
    bool cursorFollowsNear(std::string& out, const pc::TextVideo& video);

    TerminalOutput output_;
    std::array<Pen, 256> pens_ = pensFor(output_);
    MovePlanner moves_{output_};

    // The cells and the cursor changed since the last frame. The terminal
    // shows that frame while screenKnown_; otherwise it is drawn whole,
    // whatever changed.
    pc::FrameDiff changes_;
    TerminalSize size_{};
    bool screenKnown_ = false;
    bool noticeShown_ = false;
    Layout layout_ = Layout::whole;
    TerminalSize smallestView_{};
    CroppedView cropped_;
    // The terminal's state as far as we know it; empty means unknown.
    std::optional<Pen> pen_;
    int penAttribute_ = -1;  // an attribute whose pen pen_ is, while known
    bool alternateCharset_ = false;
    std::optional<Position> at_;
    bool wrapPending_ = false;  // at_ is the last column, written: the next character wraps
    std::optional<bool> cursorShown_;
    std::optional<Look> cursorLook_;
    bool lookChanged_ = false;  // a look was set that leaving must undo
    std::optional<uint32_t> cursorColour_;
    bool colourChanged_ = false;  // a cursor colour was set that leaving must undo
    // The shape and the foreground of the cell drawCursor last showed the
    // cursor in, while cursorShown_ says it is shown: the look and the colour
    // above are theirs (only invalidate() changes those elsewhere, and it
    // forgets cursorShown_ with them).
    static uint32_t shownCursorKey(uint16_t shape, uint8_t attribute) {
        return uint32_t{shape} << 4 | (attribute & 0x0Fu);
    }
    uint32_t shownCursor_ = ~0u;
    bool weighEveryRun_ = false;
    // The bytes of pen changes made before, by the pens from and to: a form's
    // fields switch between the same few pens on every key.
    struct PenSwitch {
        uint32_t key = ~0u;
        bool resets = false;  // the change resets the attributes
        uint8_t length = 0;
        char bytes[42];
    };
    std::array<PenSwitch, 64> penSwitches_{};
    // The place of a change by its pens' keys (from << 16 | to).
    PenSwitch& penSwitchFor(uint32_t key) { return penSwitches_[(key * 2654435761u) >> 26]; }
    static uint32_t penKey(const std::optional<Pen>& pen);
};

}  // namespace terminal
