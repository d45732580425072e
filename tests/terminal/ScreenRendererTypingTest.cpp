#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "Escaped.h"
#include "pc/TextVideo.h"
#include "terminal/ScreenRenderer.h"

namespace {

using terminal::ScreenRenderer;
using terminal::TerminalSize;

std::string printable(std::string_view bytes) {
    return testing_support::escaped(bytes, false);
}

// A form: blue page, a field in reverse, a line of the line character.
void drawForm(pc::TextVideo& video) {
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) video.setCell(0, row, column, ' ', 0x1F);
    }
    for (int column = 0; column < 80; ++column) video.setCell(0, 2, column, 0xCD, 0x1E);
    for (int column = 30; column < 52; ++column) video.setCell(0, 6, column, 'a', 0x70);
}

// What typing does to the screen, frame after frame: the cell under the
// cursor written (as it was, or with another character, a line character, an
// accented one, in the field's pen or another), the cursor one on, left where
// it was, or sent back to the field's start; now and then the cell the
// cursor goes to in another colour, the cursor's shape changed, a cell
// elsewhere changed, or a new size. The cursor's usual moves are answered
// before any weighing: they must send what weighing would.
class ScreenRendererTypingTest : public testing::TestWithParam<const char*> {};

TEST_P(ScreenRendererTypingTest, TheCursorAfterATypedKeyGoesAsWeighingWouldSendIt) {
    for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
        const auto output = terminal::TerminalOutput::forTerminal(GetParam(), codeset);
        ScreenRenderer quick(output);
        ScreenRenderer weighed(output);
        weighed.weighEveryRun();
        std::mt19937 random(4242);
        pc::TextVideo video;
        drawForm(video);
        video.cursor[0] = {6, 30};
        for (int frame = 0; frame < 1500; ++frame) {
            auto& cursor = video.cursor[0];
            const uint8_t characters[] = {'a', 'a', 'a', 'b', 0xCD, 0x82, ' ', 0};
            const uint8_t attributes[] = {0x70, 0x70, 0x70, 0x1F, 0x74};
            const uint8_t written = characters[random() % 8];
            const uint8_t attribute = attributes[random() % 5];
            if (cursor.column < 80) video.setCell(0, cursor.row, cursor.column, written, attribute);
            const int step = static_cast<int>(random() % 10);
            if (step < 6) {
                if (cursor.column < 79) ++cursor.column;
            } else if (step == 6) {
                cursor.column = 30;
            } else if (step == 7 && cursor.column < 78) {
                cursor.column += 2;
            }
            if (random() % 12 == 0 && cursor.column < 80)
                video.setCell(0, cursor.row, cursor.column, 'a', attributes[random() % 5]);
            if (random() % 15 == 0)
                video.cursorShape = video.cursorShape == 0x0607 ? 0x000F : 0x0607;
            if (random() % 40 == 0)
                video.cursorShape = video.cursorShape == pc::TextVideo::hiddenCursor
                                        ? 0x0607
                                        : pc::TextVideo::hiddenCursor;
            if (random() % 10 == 0)
                video.setCell(0, 12, static_cast<int>(random() % 80), 'x', 0x1F);
            if (random() % 50 == 0) cursor = {static_cast<uint8_t>(random() % 25), 79};
            if (random() % 60 == 0) {
                const TerminalSize sizes[] = {{80, 25}, {80, 24}, {100, 30}};
                const TerminalSize size = sizes[random() % 3];
                quick.resize(size);
                weighed.resize(size);
            }
            ASSERT_EQ(printable(quick.frame(video)), printable(weighed.frame(video)))
                << codeset << ", frame " << frame;
        }
    }
}

// A character typed where the terminal's cursor is, along a row to its last
// column, on rows the window shows whole, leaves out (one row short) or
// crops, and on the last row, whose last cell may scroll: the cell is drawn
// before any weighing, and must go out as weighing would send it, in the
// field's pen or another, in either character set, one byte or more.
TEST_P(ScreenRendererTypingTest, ACharacterTypedWhereTheCursorIsGoesAsWeighingWouldSendIt) {
    const TerminalSize sizes[] = {{80, 25}, {80, 24}, {60, 20}, {100, 30}};
    for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
        for (const TerminalSize size : sizes) {
            for (const uint8_t row : {uint8_t{6}, uint8_t{22}, uint8_t{24}}) {
                const auto output = terminal::TerminalOutput::forTerminal(GetParam(), codeset);
                ScreenRenderer quick(output);
                ScreenRenderer weighed(output);
                weighed.weighEveryRun();
                quick.resize(size);
                weighed.resize(size);
                std::mt19937 random(row * 7 + size.rows);
                pc::TextVideo video;
                drawForm(video);
                video.cursor[0] = {row, 60};
                quick.frame(video);
                weighed.frame(video);
                for (int round = 0; round < 3; ++round) {
                    for (uint8_t column = 60; column < 80; ++column) {
                        const uint8_t characters[] = {'a', 'b', 'c', 0xCD, 0x82, ' '};
                        const uint8_t attributes[] = {0x70, 0x70, 0x70, 0x1F};
                        video.setCell(0, row, column, characters[random() % 6],
                                      attributes[random() % 4]);
                        if (column < 79) video.cursor[0].column = column + 1;
                        ASSERT_EQ(printable(quick.frame(video)), printable(weighed.frame(video)))
                            << codeset << ", " << size.columns << "x" << size.rows << ", row "
                            << int{row} << ", column " << int{column} << ", round " << round;
                    }
                    video.cursor[0].column = 60;
                    quick.frame(video);
                    weighed.frame(video);
                }
            }
        }
    }
}

// A form's fields, one under another, the cursor sent from field to field:
// the field left drawn in its plain pen, the one reached highlighted, or
// nothing changed at all; now and then onto a cell of another foreground
// (of the same colour on the PC's palette or not), in another shape, hidden,
// off the page, or after the screen was lost. A cursor shown already in its
// look and colour is only moved: it must go as the full path sends it.
TEST_P(ScreenRendererTypingTest, TheCursorSentToAnotherFieldGoesAsTheFullPathSendsIt) {
    for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
        for (const bool pcPalette : {false, true}) {
            auto output = terminal::TerminalOutput::forTerminal(GetParam(), codeset);
            // The PC's palette, where the cursor takes its cell's colour.
            if (pcPalette) output.usePcPalette();
            ScreenRenderer quick(output);
            ScreenRenderer weighed(output);
            weighed.weighEveryRun();
            std::mt19937 random(99);
            pc::TextVideo video;
            drawForm(video);
            const auto paintField = [&](int field, uint8_t attribute) {
                for (int column = 30; column < 52; ++column)
                    video.setCell(0, 4 + field * 2, column, 'n', attribute);
            };
            int field = 0;
            video.cursor[0] = {4, 30};
            for (int frame = 0; frame < 1500; ++frame) {
                const int step = static_cast<int>(random() % 10);
                if (step < 6) {
                    paintField(field, 0x1F);
                    field = (field + 1 + static_cast<int>(random() % 3)) % 9;
                    paintField(field, 0x70);
                    video.cursor[0] = {static_cast<uint8_t>(4 + field * 2),
                                       static_cast<uint8_t>(30 + random() % 3)};
                } else if (step == 6) {
                    // 0x78 and 0x70 differ in foreground; 0x1F and 0x7F do not.
                    const uint8_t attributes[] = {0x78, 0x7F, 0x1F, 0x70};
                    const auto& cursor = video.cursor[0];
                    if (cursor.row < 25)
                        video.setCell(0, cursor.row, cursor.column, 'n', attributes[random() % 4]);
                } else if (step == 7) {
                    const uint16_t shapes[] = {0x0607, 0x000F, pc::TextVideo::hiddenCursor, 0x0607};
                    video.cursorShape = shapes[random() % 4];
                } else if (step == 8 && random() % 4 == 0) {
                    video.cursor[0] = {25, 0};
                } else if (step == 9 && random() % 4 == 0) {
                    const TerminalSize sizes[] = {{80, 25}, {80, 24}, {100, 30}};
                    const TerminalSize size = sizes[random() % 3];
                    quick.resize(size);
                    weighed.resize(size);
                } else if (step == 9 && random() % 4 == 0) {
                    quick.invalidate();
                    weighed.invalidate();
                }
                ASSERT_EQ(printable(quick.frame(video)), printable(weighed.frame(video)))
                    << codeset << (pcPalette ? ", the PC's palette" : "") << ", frame " << frame;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenRendererTypingTest,
                         testing::Values("xterm-256color", "linux", "vt100", "screen-256color",
                                         "putty", "ansi"),
                         [](const auto& info) {
                             return testing_support::parameterName(info.param);
                         });

// A character typed over itself is the one byte of that character: it moves
// the cursor the one cell on, and nothing else changed on the screen.
TEST(ScreenRendererTypingTest, ACharacterTypedOverItselfIsOneByte) {
    ScreenRenderer renderer(terminal::TerminalOutput::forTerminal("xterm-256color", "UTF-8"));
    renderer.resize({80, 25});
    pc::TextVideo video;
    drawForm(video);
    video.cursor[0] = {6, 30};
    renderer.frame(video);
    video.setCell(0, 6, 30, 'b', 0x70);
    video.cursor[0] = {6, 31};
    EXPECT_EQ(printable(renderer.frame(video)), "b") << "a new character, the terminal's advance";
    for (int column = 31; column < 40; ++column) {
        video.setCell(0, 6, column, 'a', 0x70);
        video.cursor[0] = {6, static_cast<uint8_t>(column + 1)};
        EXPECT_EQ(printable(renderer.frame(video)), "a") << "column " << column;
    }
}

}  // namespace
