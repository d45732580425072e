#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "pc/BiosKey.h"
#include "pc/KeyTable.h"

namespace pc {

// How every platform turns a typed character into the key the PC stores: its
// CP437 code, with the scan code of a US-layout key, so that the program sees
// the keyboard its tables were written for whatever layout the user types on.

// The CP437 code a typed character stands for: ASCII as itself, any other
// character where the PC has it. None where the PC lacks it, and for the PC's
// glyphs of the control codes and of 7Fh: typed, they would act as Enter,
// Esc or Backspace.
std::optional<uint8_t> typedCode(char32_t character);

// The key that types a CP437 code. Its scan code is that of the key pressed
// where the US table types the code on it (with Shift as held); otherwise that
// of the US key that types it (printable ASCII); otherwise none (80h-FFh, which
// no US key types). held: the shift-state bits of the keys held as it was
// typed; none where the input does not tell (a terminal's bytes): then the
// Shift that the US key needs. None for a code below 80h other than printable
// ASCII.
std::optional<BiosKey> keyTypingCode(uint8_t code, std::optional<Key> pressed = std::nullopt,
                                     std::optional<uint8_t> held = std::nullopt);

// The same for a character: typedCode, then keyTypingCode.
std::optional<BiosKey> typedKey(char32_t character, std::optional<Key> pressed = std::nullopt,
                                std::optional<uint8_t> held = std::nullopt);

// keyTypingCode of each printable ASCII code, nothing held told, by code
// (none outside 20h-7Eh): the table a decoder's loop over typed text reads.
using AsciiKeys = std::array<std::optional<BiosKey>, 0x80>;
const AsciiKeys& typedAsciiKeys();

// The modifiers a platform reports with a key press. AltGr (the right Alt,
// which some systems report with Ctrl) is part of typing: it is held as Alt,
// yet picks neither the Ctrl nor the Alt column of the key table.
struct HeldKeys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false;

    // Bits 0-3 of the shift state, as BiosKey::held carries them.
    uint8_t bits() const;
    // The key table's column for a key pressed with them.
    Modifiers column() const {
        return {.shift = shift, .ctrl = ctrl && !altGraph, .alt = alt && !altGraph};
    }
    // Ctrl or Alt held as commands, not for typing: the key, not its character, counts.
    bool commandKeys() const { return (ctrl || alt) && !altGraph; }
};

// The key of an ASCII letter: Ctrl and Alt letters follow the letters of the
// user's layout, as a PC keyboard driver for that layout makes them.
std::optional<Key> letterKey(char32_t character);

}  // namespace pc
