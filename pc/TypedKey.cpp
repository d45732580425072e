/*
 * Turns a typed character into a BIOS key in two steps: typedCode reduces it to a CP437 code, and
 * keyTypingCode finds the scan code and shift state to go with that code. The typedAsciiKeys table
 * is filled by keyTypingCode too, so its entries match a direct call with nothing held told.
 * HeldKeys and letterKey work from modifiers and letters instead.
 */
#include "pc/TypedKey.h"

#include "pc/Cp437.h"

namespace pc {

namespace {

bool printableAscii(uint32_t code) {
    return code >= 0x20 && code < 0x7F;
}

}  // namespace

std::optional<uint8_t> typedCode(char32_t character) {
    const auto code = character < 0x80 ? std::optional(static_cast<uint8_t>(character))
                                       : unicodeToCp437(character);
    // Tested after the mapping, so a glyph mapped below 20h is refused just as a typed control
    // character is; codes from 80h pass.
    if (!code || (*code < 0x80 && !printableAscii(*code))) return std::nullopt;
    return code;
}

std::optional<BiosKey> keyTypingCode(uint8_t code, std::optional<Key> pressed,
                                     std::optional<uint8_t> held) {
    if (pressed) {
        const bool shifted = (held.value_or(0) & (shift::leftShift | shift::rightShift)) != 0;
        // The character must match, or the layouts differ: where Shift+2 types a double quote
        // (22h), the US key gives 40h, so the search goes on to the US key for 22h.
        if (auto direct = pcKey(*pressed, {.shift = shifted}); direct && direct->character == code)
            return BiosKey{direct->scan, code, held.value_or(direct->held)};
    }
    if (printableAscii(code)) {
        const auto typed = keyForAscii(static_cast<char>(code));
        if (!typed) return std::nullopt;
        const auto word = pcKey(typed->key, {.shift = typed->shift});
        return BiosKey{word->scan, code, held.value_or(word->held)};
    }
    if (code < 0x80) return std::nullopt;
    return BiosKey{0, code, held.value_or(0)};
}

std::optional<BiosKey> typedKey(char32_t character, std::optional<Key> pressed,
                                std::optional<uint8_t> held) {
    const auto code = typedCode(character);
    if (!code) return std::nullopt;
    return keyTypingCode(*code, pressed, held);
}

const AsciiKeys& typedAsciiKeys() {
    static const AsciiKeys keys = [] {
        AsciiKeys table{};
        for (uint8_t code = 0x20; code < 0x7F; ++code) table[code] = keyTypingCode(code);
        return table;
    }();
    return keys;
}

uint8_t HeldKeys::bits() const {
    uint8_t held = 0;
    if (shift) held |= shift::leftShift;
    // Ctrl reported along with AltGr is dropped: ctrl and altGraph together give the Alt bit
    // alone.
    if (ctrl && !altGraph) held |= shift::ctrl;
    if (alt || altGraph) held |= shift::alt;
    return held;
}

std::optional<Key> letterKey(char32_t character) {
    const bool letter =
        (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    if (!letter) return std::nullopt;
    return keyForAscii(static_cast<char>(character))->key;
}

}  // namespace pc
