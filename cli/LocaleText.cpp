/*
 * Re-encodes UTF-8 text for a given character set and counts its characters, both by stepping
 * through it with pc::decodeUtf8.
 */
#include "cli/LocaleText.h"

#include "pc/Cp437.h"
#include "terminal/Codeset.h"

namespace cli {

std::string utf8ToCharset(std::string_view utf8, const std::string& charset) {
    if (terminal::isUtf8(charset)) return std::string(utf8);
    terminal::CodesetConversion conversion(charset);
    std::string out;
    // The loop ends only because decodeUtf8 reports a length of at least 1 for malformed input
    // too; a length of 0 would repeat forever.
    for (std::string_view rest = utf8; !rest.empty();) {
        const pc::Utf8Character character = pc::decodeUtf8(rest);
        rest.remove_prefix(character.length);
        const char32_t cp = character.codePoint.value_or(U'?');
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            out += conversion.convert(cp).value_or("?");
        }
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (; !utf8.empty(); ++count) utf8.remove_prefix(pc::decodeUtf8(utf8).length);
    return count;
}

}  // namespace cli
