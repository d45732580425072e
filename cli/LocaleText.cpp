#include "cli/LocaleText.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <memory>

#include "pc/Cp437.h"

namespace cli {

namespace {

struct IconvClose {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

bool isUtf8(const std::string& charset) {
    return charset == "UTF-8" || charset == "utf-8" || charset == "UTF8" || charset == "utf8";
}

}  // namespace

std::string localeCharset() {
    // Only the character type: numbers are printed the same in every locale.
    std::setlocale(LC_CTYPE, "");
    return nl_langinfo(CODESET);
}

std::string utf8ToCharset(std::string_view utf8, const std::string& charset) {
    if (isUtf8(charset)) return std::string(utf8);
    const iconv_t opened = iconv_open(charset.c_str(), "UTF-8");
    const std::unique_ptr<void, IconvClose> converter(
        opened == reinterpret_cast<iconv_t>(-1) ? nullptr : opened);

    std::string out;
    for (std::string_view rest = utf8; !rest.empty();) {
        const pc::Utf8Character character = pc::decodeUtf8(rest);
        rest.remove_prefix(character.length);
        const char32_t cp = character.codePoint.value_or(U'?');
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        if (!converter) {
            out += '?';
            continue;
        }
        // One character at a time, so that one the set lacks costs only itself.
        std::string in;
        pc::appendUtf8(in, cp);
        char buffer[16];
        char* inPointer = in.data();
        std::size_t inLeft = in.size();
        char* outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        const auto handle = static_cast<iconv_t>(converter.get());
        const bool converted =
            iconv(handle, &inPointer, &inLeft, &outPointer, &outLeft) !=
                static_cast<std::size_t>(-1) &&
            inLeft == 0 &&
            iconv(handle, nullptr, nullptr, &outPointer, &outLeft) != static_cast<std::size_t>(-1);
        if (converted) {
            out.append(buffer, outPointer);
        } else {
            out += '?';
            iconv(handle, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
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
