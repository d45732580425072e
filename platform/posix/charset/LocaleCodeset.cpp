// The locale's character set and conversions into it through iconv: the
// POSIX part of charset/.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>

#include "charset/Codeset.h"

namespace charset {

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
    const std::string_view named(name);
    const auto dot = named.find('.');
    const std::string_view suffix = dot == std::string_view::npos
                                        ? std::string_view()
                                        : named.substr(dot + 1, named.find('@', dot) - dot - 1);
    // A name that says UTF-8 is taken at its word: reading the locale's
    // files would only say so again, before the first frame.
    if (isUtf8(suffix)) return "UTF-8";
    if (locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
        const std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    // A locale this machine has not generated: its name still says what the
    // terminal speaks ("de_DE.ISO-8859-1@euro").
    if (dot == std::string_view::npos) return ascii;
    return std::string(suffix);
}

CodesetConversion::CodesetConversion(std::string_view codeset)
    : ascii_(isAscii(codeset)),
      handle_(ascii_ ? invalid() : iconv_open(std::string(codeset).c_str(), "UTF-32LE")) {}

CodesetConversion::~CodesetConversion() {
    if (valid()) iconv_close(static_cast<iconv_t>(handle_));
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
    iconv(static_cast<iconv_t>(handle_), nullptr, nullptr, nullptr,
          nullptr);  // a fresh shift state
    if (iconv(static_cast<iconv_t>(handle_), &inAt, &inLeft, &outAt, &outLeft) ==
        static_cast<std::size_t>(-1))
        return std::nullopt;
    // Back to the initial shift state, for the sets that have one.
    if (iconv(static_cast<iconv_t>(handle_), nullptr, nullptr, &outAt, &outLeft) ==
        static_cast<std::size_t>(-1))
        return std::nullopt;
    return std::string(out.data(), static_cast<std::size_t>(outAt - out.data()));
}

}  // namespace charset
