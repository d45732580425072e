#include "charset/Codeset.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cctype>
#include <cstdlib>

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
    return key == "ansix3.41968" || key == "ascii" || key == "usascii";
}

std::string localeCodeset() {
    constexpr const char* ascii = "ANSI_X3.4-1968";
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name == nullptr) return ascii;
    if (locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
        const std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    // A locale this machine has not generated: its name still says what the
    // terminal speaks ("en_GB.UTF-8", "de_DE.ISO-8859-1@euro").
    const std::string_view named(name);
    const auto dot = named.find('.');
    if (dot == std::string_view::npos) return ascii;
    return std::string(named.substr(dot + 1, named.find('@', dot) - dot - 1));
}

CodesetConversion::CodesetConversion(std::string_view codeset)
    : ascii_(isAscii(codeset)),
      handle_(ascii_ ? invalid() : iconv_open(std::string(codeset).c_str(), "UTF-32LE")) {}

CodesetConversion::~CodesetConversion() {
    if (valid()) iconv_close(handle_);
}

std::optional<std::string> CodesetConversion::convert(char32_t codePoint) {
    if (ascii_) {
        if (codePoint >= 0x80) return std::nullopt;
        return std::string(1, static_cast<char>(codePoint));
    }
    if (!valid()) return std::nullopt;
    std::array<char, 4> in{static_cast<char>(codePoint & 0xFF),
                           static_cast<char>(codePoint >> 8 & 0xFF),
                           static_cast<char>(codePoint >> 16 & 0xFF), 0};
    std::array<char, 16> out{};
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    if (iconv(handle_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    // Back to the initial shift state, for the sets that have one.
    if (iconv(handle_, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    return std::string(out.data(), static_cast<std::size_t>(outAt - out.data()));
}

std::optional<std::string> CodesetConversion::printable(char32_t codePoint) {
    const auto bytes = convert(codePoint);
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
