#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace pc {

// The PC's character set. Every one of the 256 codes has a glyph, the
// control codes included, so text from a file can always be shown as it is.
char32_t cp437ToUnicode(uint8_t code);
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

// A CP437 text as UTF-8 (each byte its glyph).
std::string cp437ToUtf8(std::string_view text);
// A UTF-8 text as CP437; characters the PC does not have become '?'.
std::string utf8ToCp437(std::string_view text);
// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 character at the start of bytes (not empty): its code point and
// length. Malformed bytes (overlong forms, surrogates, code points past
// 10FFFF, stray continuation bytes) give no code point and the length of the
// malformed part, which stands for one replacement; complete is false when
// the bytes end inside a character that more bytes could finish.
struct Utf8Character {
    std::optional<char32_t> codePoint;
    std::size_t length = 1;
    bool complete = true;
};
Utf8Character decodeUtf8(std::string_view bytes);

// Calls `each` with every character of a UTF-8 text in turn: its code point,
// or none for a malformed part, which stands for one character. An `each`
// that answers a bool stops the walk by answering false.
template <typename Each>
void forEachCharacter(std::string_view utf8, Each&& each) {
    while (!utf8.empty()) {
        const Utf8Character character = decodeUtf8(utf8);
        utf8.remove_prefix(character.length);
        if constexpr (std::is_same_v<decltype(each(character.codePoint)), bool>) {
            if (!each(character.codePoint)) return;
        } else {
            each(character.codePoint);
        }
    }
}

// How many glyphs a UTF-8 text shows: one for each character.
std::size_t glyphCount(std::string_view utf8);

}  // namespace pc
