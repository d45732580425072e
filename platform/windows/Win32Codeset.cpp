// charset/'s system part on Win32: the program writes UTF-8 (the console is
// set to it while the program runs), and other sets are Windows' code pages,
// named "CP1252" or "windows-1252".
#include <windows.h>

#include <cctype>
#include <string>

#include "charset/Codeset.h"

namespace charset {

namespace {

// The code page a set's name stands for, or 0 where it names none.
UINT codePageOf(std::string_view codeset) {
    std::string name;
    for (char c : codeset) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (isUtf8(name)) return CP_UTF8;
    for (std::string_view prefix : {"cp", "windows-", "ibm"}) {
        if (name.starts_with(prefix)) {
            const std::string digits = name.substr(prefix.size());
            if (digits.empty() || digits.size() > 5 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return 0;
            const auto page = static_cast<UINT>(std::stoul(digits));
            return IsValidCodePage(page) ? page : 0;
        }
    }
    return 0;
}

}  // namespace

std::string localeCodeset() {
    return "UTF-8";
}

CodesetConversion::CodesetConversion(std::string_view codeset)
    : ascii_(isAscii(codeset)), handle_(invalid()) {
    if (ascii_) return;
    if (const UINT page = codePageOf(codeset)) handle_ = reinterpret_cast<void*>(uintptr_t{page});
}

CodesetConversion::~CodesetConversion() = default;

std::optional<std::string> CodesetConversion::convert(char32_t codePoint) {
    if (ascii_) {
        if (codePoint >= 0x80) return std::nullopt;
        return std::string(1, static_cast<char>(codePoint));
    }
    if (!valid() || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000))
        return std::nullopt;
    const auto page = static_cast<UINT>(reinterpret_cast<uintptr_t>(handle_));
    wchar_t in[2];
    int length = 1;
    if (codePoint >= 0x10000) {
        in[0] = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        length = 2;
    } else {
        in[0] = static_cast<wchar_t>(codePoint);
    }
    char out[16];
    BOOL defaulted = FALSE;
    // UTF-8 takes no default-character flags; every other page says when it lacks the character.
    const bool utf8 = page == CP_UTF8;
    const int got = WideCharToMultiByte(page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, in, length, out,
                                        sizeof out, nullptr, utf8 ? nullptr : &defaulted);
    if (got <= 0 || defaulted) return std::nullopt;
    return std::string(out, static_cast<std::size_t>(got));
}

}  // namespace charset
