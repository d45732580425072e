/*
 * Checks that a PC text cell, a character byte and an attribute byte, becomes the right glyph and
 * colours for the Windows console. One test runs through all combinations, with expected colours
 * built from the console's own constants. The other pins a few glyphs by hand.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "pc/Cp437.h"
#include "windows/ConsoleCells.h"

namespace {

// The console's attribute bits for the PC's: a colour by its red, green,
// blue and bright bits, in the constants the console documents.
WORD foregroundOf(int colour) {
    // The bits can't be copied over as a number, so each is translated by itself: colour 6 gives
    // green and red.
    WORD out = 0;
    if (colour & 1) out |= FOREGROUND_BLUE;
    if (colour & 2) out |= FOREGROUND_GREEN;
    if (colour & 4) out |= FOREGROUND_RED;
    if (colour & 8) out |= FOREGROUND_INTENSITY;
    return out;
}

WORD backgroundOf(int colour) {
    // Takes a colour from 0 to 7, and so never sets the console's bright background bit.
    WORD out = 0;
    if (colour & 1) out |= BACKGROUND_BLUE;
    if (colour & 2) out |= BACKGROUND_GREEN;
    if (colour & 4) out |= BACKGROUND_RED;
    return out;
}

TEST(ConsoleCellsTest, EveryCharacterAndAttributeShowsAsThePcShowsIt) {
    int wrong = 0;
    for (int character = 0; character < 256; ++character) {
        const auto glyph =
            static_cast<char16_t>(pc::cp437ToUnicode(static_cast<uint8_t>(character)));
        for (int attribute = 0; attribute < 256; ++attribute) {
            // Attribute 0x9E splits into foreground 14, background 1 and blinking. While hidden,
            // its character is expected in blue on blue.
            const int foreground = attribute & 0x0F;
            const int background = (attribute >> 4) & 0x07;
            const bool blinks = (attribute & 0x80) != 0;
            for (bool hidden : {false, true}) {
                const auto cell = windows::consoleCell(static_cast<uint8_t>(character),
                                                       static_cast<uint8_t>(attribute), hidden);
                // Bit 7 blinks the character and never brightens the background.
                const WORD expected =
                    static_cast<WORD>(foregroundOf(blinks && hidden ? background : foreground) |
                                      backgroundOf(background));
                if (cell.glyph != glyph || cell.attribute != expected) {
                    // There are 131,072 combinations, so only the first five failures are spelled
                    // out; the rest are just counted.
                    if (++wrong <= 5)
                        ADD_FAILURE()
                            << "character " << character << " attribute " << attribute << " hidden "
                            << hidden << ": glyph U+" << std::hex << static_cast<int>(cell.glyph)
                            << " attribute " << cell.attribute << ", expected " << expected;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ConsoleCellsTest, GlyphsAreThePcsAndNotControlCodes) {
    // Written out by hand because the test above takes its glyphs from cp437ToUnicode and would
    // not notice an error there.
    const struct {
        uint8_t character;
        char16_t glyph;
    } cases[] = {{0x00, u' '}, {0x01, u'☺'}, {0x0D, u'♪'}, {0x1B, u'←'},
                 {0x41, u'A'}, {0xB0, u'░'}, {0xCD, u'═'}, {0xFE, u'■'}};
    for (const auto& c : cases) {
        EXPECT_EQ(windows::consoleCell(c.character, 0x07, false).glyph, c.glyph)
            << static_cast<int>(c.character);
    }
}

}  // namespace
