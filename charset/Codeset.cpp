/*
 * Compares character set names by a reduced key and turns UTF-8 text into bytes of a named set.
 * encodeText returns the text as it is for UTF-8. Otherwise one CodesetConversion serves the whole
 * text, and printable() filters what convert() gives for each character outside ASCII.
 */
#include "charset/Codeset.h"

#include <cctype>

#include "pc/Cp437.h"

namespace charset {

namespace {

// The name in lower case without '-' and '_'.
std::string keyOf(std::string_view codeset) {
    std::string key;
    for (char c : codeset) {
        if (c != '-' && c != '_')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

}  // namespace

bool isUtf8(std::string_view codeset) {
    return keyOf(codeset) == "utf8";
}

bool isAscii(std::string_view codeset) {
    const std::string key = keyOf(codeset);
    // The dot is not dropped by keyOf, so "ANSI_X3.4-1968" arrives here as "ansix3.41968".
    return key == "ansix3.41968" || key == "ascii" || key == "usascii";
}

std::optional<std::string> CodesetConversion::printable(char32_t codePoint) {
    const auto bytes = convert(codePoint);
    // The empty check has to come before the first byte is read below.
    if (!bytes || bytes->empty() || bytes->size() > 3) return std::nullopt;
    const auto first = static_cast<unsigned char>((*bytes)[0]);
    if (first < 0x20 || first == 0x7F) return std::nullopt;
    // A lone byte 80h-9Fh is a C1 control in the ISO 8859 sets.
    if (bytes->size() == 1 && first >= 0x80 && first < 0xA0) return std::nullopt;
    return bytes;
}

std::string encodeText(std::string_view utf8, std::string_view codeset) {
    if (isUtf8(codeset)) return std::string(utf8);
    CodesetConversion conversion(codeset);
    std::string out;
    pc::forEachCharacter(utf8, [&](std::optional<char32_t> character) {
        // A character without a value becomes '?', which is below 80h and so skips the conversion.
        const char32_t codePoint = character.value_or(U'?');
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
        } else if (const auto bytes = conversion.printable(codePoint)) {
            out += *bytes;
        } else {
            out += codePoint == U'\u00D7' ? 'x' : '?';
        }
    });
    return out;
}

}  // namespace charset
