// Bytes the terminal gets for each step of a session, next to a lower bound
// worked out here from the cells that changed, for the same terminal entry:
// the cells' own bytes (or an erase, or a repeat of a one-byte character,
// where the entry has them and they are shorter), the cheapest move to each
// run of changed cells, and only the attribute codes that differ. Not timed:
// the counters are the result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FirstPaintBound.h"
#include "RecordingPc.h"
#include "SampleDirectory.h"
#include "pc/Cp437.h"
#include "pc/Palette.h"
#include "terminal/ScreenRenderer.h"
#include "terminal/TerminalOutput.h"
#include "terminal/Terminfo.h"

namespace {

using terminal::TerminalOutput;

constexpr int columns = pc::TextVideo::columns;
constexpr int rows = pc::TextVideo::rows;

// The screens a user sees: the first, then after each step.
struct Session {
    std::vector<pc::TextVideo> screens;  // first paint, Space, open form, typed char, Esc
};

const Session& session() {
    static const Session recorded = [] {
        bench::SampleDirectory dir;
        bench::RecordingPc pc;
        pc.later().typeText(" ").later().typeText("e").later().typeText("x").later().type(
            pc::Key::Esc);
        bench::runEditorIn(dir, pc);
        return Session{pc.screens};
    }();
    return recorded;
}

int digits(int n) {
    return static_cast<int>(std::to_string(n).size());
}

// What a cell looks like on the terminal: glyph bytes and the attribute
// parameters it needs (ANSI order colours, bold for bright on 8 colours,
// blink where the entry has it).
struct Look {
    std::string glyph;
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool operator==(const Look&) const = default;
};

Look lookOf(const TerminalOutput& output, uint8_t character, uint8_t attribute) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    Look look;
    const auto& glyph = output.glyphs[character];
    look.glyph = std::string(glyph.text());
    const int fg = attribute & 0x0F;
    if (output.colours >= 16) {
        look.foreground = ansi[fg & 7] + (fg & 8);
    } else if (output.colours >= 8) {
        look.foreground = ansi[fg & 7];
        look.bold = fg >= 8;
    }
    if (output.colours >= 8) look.background = ansi[(attribute >> 4) & 7];
    look.blink = (attribute & 0x80) != 0 && !output.blink.empty();
    return look;
}

// The shortest CSI ... m from one look's attributes to another's: one
// parameter per attribute that differs, each as short as the entry spells it.
int attributeBytes(const TerminalOutput& output, const Look& from, const Look& to) {
    int parameters = 0;
    int length = 0;
    const auto add = [&](std::size_t size) {
        length += static_cast<int>(size) + (parameters++ > 0 ? 1 : 0);
    };
    if (from.bold != to.bold) add(to.bold ? 1 : 2);
    if (from.blink != to.blink) add(to.blink ? 1 : 2);
    if (from.foreground != to.foreground && to.foreground >= 0)
        add(output.foreground[to.foreground].size() - 3);
    if (from.background != to.background && to.background >= 0)
        add(output.background[to.background].size() - 3);
    return parameters == 0 ? 0 : 3 + length;
}

int csi(int n) {
    return 3 + digits(n);
}

// A lower bound for moving the cursor: nothing, one byte (CR, LF, BS), a
// relative move, an address; rewriting cells costs at least a byte each.
int moveBytes(int fromRow, int fromColumn, int row, int column) {
    if (fromRow == row && fromColumn == column) return 0;
    int best = 3 + digits(row + 1) + (column > 0 ? 1 + digits(column + 1) : 0);  // CUP
    const int horizontal = [&] {
        if (column == fromColumn) return 0;
        if (column == 0) return 1;  // CR
        if (column < fromColumn) return std::min(fromColumn - column, csi(fromColumn - column));
        return std::min(column - fromColumn, csi(column - fromColumn));
    }();
    const int down = row - fromRow;
    const int vertical = down == 0 ? 0 : down > 0 ? std::min(down, csi(down)) : csi(-down);
    best = std::min(best, vertical + horizontal);
    if (down != 0) best = std::min(best, csi(row + 1) + horizontal);
    return best;
}

struct Screen {
    std::vector<Look> cells;
    int cursorRow = 0;
    int cursorColumn = 0;
};

Screen screenOf(const TerminalOutput& output, const pc::TextVideo& video) {
    Screen screen;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            screen.cells.push_back(
                lookOf(output, video.character(0, row, column), video.attribute(0, row, column)));
    }
    screen.cursorRow = video.cursor[0].row;
    screen.cursorColumn = video.cursor[0].column;
    return screen;
}

// A screen just cleared in `pen`, where erasing takes the current background.
struct Cleared {
    Look pen;
};

// Whether a cell shows as it should: as it was before, or, on a screen
// cleared in the current background, a blank in that background (its
// foreground does not show).
bool alreadyShown(const Screen* before, const Cleared* cleared, const Look& before_,
                  const Look& after) {
    if (cleared != nullptr)
        return after.glyph == " " && !after.blink && after.background == cleared->pen.background;
    return before != nullptr && before_ == after;
}

// The bound for going from one screen to the next (none: a cleared screen,
// in the default colours or, with `cleared`, in its pen; every cell that does
// not already show as it should is drawn).
int boundBytes(const TerminalOutput& output, const Screen* before, const Screen& after,
               const Cleared* cleared = nullptr) {
    int bytes = 0;
    int atRow = before ? before->cursorRow : 0;
    int atColumn = before ? before->cursorColumn : 0;
    Look pen = cleared ? cleared->pen : Look{};  // the pen of the clear
    const Look none;
    const auto shown = [&](int cell) {
        return alreadyShown(before, cleared, before ? before->cells[cell] : none,
                            after.cells[cell]);
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns;) {
            const Look& look = after.cells[row * columns + column];
            if (shown(row * columns + column)) {
                ++column;
                continue;
            }
            bytes += moveBytes(atRow, atColumn, row, column);
            int count = 1;
            while (column + count < columns &&
                   after.cells[row * columns + column + count] == look &&
                   !shown(row * columns + column + count))
                ++count;
            const Look& wanted = look;
            // Before the first change the pen may already be right.
            if (before && bytes == 0) pen = wanted;
            bytes += attributeBytes(output, pen, wanted);
            pen = wanted;
            const int written = count * static_cast<int>(look.glyph.size());
            int best = written;
            if (count > 1 && output.ansiRepeat && look.glyph.size() == 1)
                best = std::min(best, 1 + csi(count - 1));
            // An erase leaves the cursor where it was: a change further on
            // the row costs a move past the erased cells.
            bool moreOnRow = false;
            for (int c = column + count; c < columns && !moreOnRow; ++c)
                moreOnRow = !shown(row * columns + c);
            if (count > 1 && output.ansiEraseCharacters && output.backgroundColourErase &&
                look.glyph == " " && !look.blink)
                best = std::min(best, csi(count) + (moreOnRow ? std::min(csi(count), count) : 0));
            bytes += best;
            column += count;
            atRow = row;
            atColumn = std::min(column, columns - 1);
        }
    }
    return bytes + moveBytes(atRow, atColumn, after.cursorRow, after.cursorColumn);
}

// Where the entry has bce: the look of the blanks most common among those of
// the background most blanks have.
std::optional<Look> clearingPen(const TerminalOutput& output, const Screen& screen) {
    if (!output.backgroundColourErase) return std::nullopt;
    std::map<int, int> byBackground;
    for (const Look& look : screen.cells) {
        if (look.glyph == " " && !look.blink) ++byBackground[look.background];
    }
    if (byBackground.empty()) return std::nullopt;
    const int background =
        std::max_element(byBackground.begin(), byBackground.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    std::map<std::pair<int, bool>, int> byForeground;
    for (const Look& look : screen.cells) {
        if (look.glyph == " " && !look.blink && look.background == background)
            ++byForeground[{look.foreground, look.bold}];
    }
    const auto best =
        std::max_element(byForeground.begin(), byForeground.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    Look pen;
    pen.glyph = " ";
    pen.background = background;
    pen.foreground = best.first;
    pen.bold = best.second;
    return pen;
}

// The screen is hidden, reset and cleared first; those strings are the entry's.
// Where the entry has bce, cleared in the background most blanks have: those
// are not drawn.
int firstPaintBound(const TerminalOutput& output, const Screen& screen) {
    int bound = static_cast<int>(output.hideCursor.size() + output.resetAttributes.size() +
                                 output.clearScreen.size());
    if (const auto pen = clearingPen(output, screen)) {
        const Cleared cleared{*pen};
        return bound + attributeBytes(output, Look{}, *pen) +
               boundBytes(output, nullptr, screen, &cleared);
    }
    return bound + boundBytes(output, nullptr, screen);
}

void report(benchmark::State& state, std::size_t sent, int bound) {
    state.counters["bytes"] = static_cast<double>(sent);
    state.counters["bound"] = bound;
    state.counters["ratio"] = bound > 0 ? static_cast<double>(sent) / bound : 1.0;
}

const char* const steps[] = {"first_paint", "space", "open_form", "typed_char", "esc_from_form"};

// The entry's output, in the terminal's palette or the PC's (24-bit colours,
// and the cursor in the colour of its cell where the entry can set it).
TerminalOutput outputOf(const char* entry, bool pcPalette) {
    auto output = TerminalOutput::forTerminal(entry, "UTF-8");
    if (pcPalette) output.usePcPalette();
    return output;
}

// Setting the cursor's colour to that of the cell it stands on.
int cursorColourBytes(const TerminalOutput& output, const pc::TextVideo& video) {
    const auto& cursor = video.cursor[0];
    const uint8_t attribute = video.attribute(0, cursor.row, cursor.column);
    return static_cast<int>(output.cursorColour(pc::textPalette[attribute & 0x0F]).size());
}

uint8_t cursorForeground(const pc::TextVideo& video) {
    return video.attribute(0, video.cursor[0].row, video.cursor[0].column) & 0x0F;
}

void Step(benchmark::State& state, const char* entry, bool pcPalette, std::size_t step) {
    const auto output = outputOf(entry, pcPalette);
    const auto& screens = session().screens;
    std::size_t sent = 0;
    for (auto _ : state) {
        terminal::ScreenRenderer renderer(output);
        for (std::size_t i = 0; i < step; ++i) renderer.frame(screens[i]);
        const std::string frame = renderer.frame(screens[step]);
        sent = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    const Screen after = screenOf(output, screens[step]);
    int bound = 0;
    if (step == 0) {
        bound = firstPaintBound(output, after);
    } else {
        const Screen before = screenOf(output, screens[step - 1]);
        bound = boundBytes(output, &before, after);
    }
    // Showing or hiding the cursor, and its look, as the entry spells them.
    const bool shownBefore = step > 0 && screens[step - 1].cursorVisible();
    const bool shownAfter = screens[step].cursorVisible();
    if (shownAfter && (!shownBefore || step == 0))
        bound += static_cast<int>(output.showCursor.size());
    if (!shownAfter && shownBefore) bound += static_cast<int>(output.hideCursor.size());
    // The cursor's colour, where it is set, the first time it shows and when it changes.
    const bool colourChanged =
        step == 0 || !shownBefore ||
        cursorForeground(screens[step - 1]) != cursorForeground(screens[step]);
    if (shownAfter && colourChanged) bound += cursorColourBytes(output, screens[step]);
    report(state, sent, bound);
}

// Exit: what undoes what the session set; the bound is the undo of each mode
// set at start, and of the attributes and cursor look the frames changed.
void Exit(benchmark::State& state, const char* entry, bool pcPalette) {
    const auto output = outputOf(entry, pcPalette);
    const auto& screens = session().screens;
    std::size_t sent = 0;
    std::string frames;
    for (auto _ : state) {
        terminal::ScreenRenderer renderer(output);
        frames.clear();
        for (const auto& screen : screens) frames += renderer.frame(screen);
        sent = renderer.leaveSequence().size();
    }
    int bound = 0;
    if (frames.find("m") != std::string::npos)
        bound += static_cast<int>(output.resetAttributes.size());
    if (frames.find(output.underlineCursor) != std::string::npos ||
        frames.find(output.blockCursor) != std::string::npos)
        bound += static_cast<int>(output.cursorLookReset.size());
    if (!screens.back().cursorVisible()) bound += static_cast<int>(output.showCursor.size());
    if (frames.find("\x1B]12;") != std::string::npos)
        bound += static_cast<int>(output.cursorColourReset.size());
    const std::size_t modes = output.leaveAlternateScreen.size() + output.autowrapOn.size() +
                              std::string("\x1B[?1l\x1B>").size();
    report(state, sent + modes, bound + static_cast<int>(modes));
}

const bool registered = [] {
    // With erase, bce and repeat; and an entry with none of them. Each in the
    // terminal's palette, then in the PC's.
    for (const bool pcPalette : {false, true}) {
        for (const char* entry : {"xterm-256color", "screen-256color"}) {
            const std::string name =
                std::string("FrameBytes/") + entry + (pcPalette ? "/pc-palette/" : "/");
            for (std::size_t step = 0; step < std::size(steps); ++step) {
                benchmark::RegisterBenchmark((name + steps[step]).c_str(),
                                             [entry, pcPalette, step](benchmark::State& state) {
                                                 Step(state, entry, pcPalette, step);
                                             })
                    ->Iterations(1);
            }
            benchmark::RegisterBenchmark((name + "exit").c_str(), [entry, pcPalette](
                                                                      benchmark::State& state) {
                Exit(state, entry, pcPalette);
            })->Iterations(1);
        }
    }
    return true;
}();

}  // namespace

int bench::firstPaintBound(const char* entry) {
    const auto output = TerminalOutput::forTerminal(entry, "UTF-8");
    return ::firstPaintBound(output, screenOf(output, session().screens[0]));
}

int bench::startModeBytes(const char* entry) {
    const auto strings = terminal::Terminfo::load(entry, {"smcup", "rmam", "smkx"});
    if (!strings) return 0;
    return static_cast<int>(terminal::Terminfo::withoutPadding(strings->string("smcup")).size() +
                            strings->string("rmam").size() + strings->string("smkx").size());
}
