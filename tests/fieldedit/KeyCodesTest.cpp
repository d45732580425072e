/*
 * Runs a table of scan and character pairs through normaliseKeyCodes and checks both halves of
 * each result.
 */
#include <gtest/gtest.h>

#include "fieldedit/KeyCodes.h"

namespace {

using fieldedit::KeyCodes;

TEST(KeyCodesTest, Normalisation) {
    struct Case {
        const char* name;
        KeyCodes in, out;
    };
    // For scans 71 to 83 the rows expect a character to survive only if that key types it, so {72,
    // '7'} becomes {72, 0}, and 0xE0 becomes 0 too. Among the Ctrl scans 115 to 117 lose 0xE0, but
    // 119 and 141 keep it. Scans 70 and 84 pin both edges of the range.
    const Case cases[] = {
        {"keypad 7 with NumLock", {71, '7'}, {71, '7'}},
        {"keypad 5 with NumLock", {76, '5'}, {76, '5'}},
        {"keypad 0 with NumLock", {82, '0'}, {82, '0'}},
        {"keypad point with NumLock", {83, '.'}, {83, '.'}},
        {"grey minus", {74, '-'}, {74, '-'}},
        {"grey plus", {78, '+'}, {78, '+'}},
        {"keypad Home", {71, 0}, {71, 0}},
        {"grey Home", {71, 0xE0}, {71, 0}},
        {"grey Up", {72, 0xE0}, {72, 0}},
        {"grey Del", {83, 0xE0}, {83, 0}},
        {"a character that is not the keypad's", {72, '7'}, {72, 0}},
        {"grey Ctrl-Left", {115, 0xE0}, {115, 0}},
        {"grey Ctrl-Right", {116, 0xE0}, {116, 0}},
        {"grey Ctrl-End", {117, 0xE0}, {117, 0}},
        {"keypad Ctrl-End", {117, 0}, {117, 0}},
        {"grey Ctrl-Home keeps 224", {119, 0xE0}, {119, 0xE0}},
        {"grey Ctrl-Up keeps 224", {141, 0xE0}, {141, 0xE0}},
        {"keypad Enter", {224, 13}, {224, 13}},
        {"a letter", {0x1E, 'a'}, {0x1E, 'a'}},
        {"scan 70 is outside the keypad", {70, 0xE0}, {70, 0xE0}},
        {"scan 84 is outside the keypad", {84, 0xE0}, {84, 0xE0}},
    };
    for (const Case& c : cases) {
        // Names the failing row, which the bare comparisons below would not show.
        SCOPED_TRACE(c.name);
        const KeyCodes out = fieldedit::normaliseKeyCodes(c.in);
        EXPECT_EQ(out.scan, c.out.scan);
        EXPECT_EQ(out.character, c.out.character);
    }
}

}  // namespace
