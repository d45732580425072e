#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace pc
