// The PC's character set and UTF-8: a CP437 text goes to UTF-8 and back
// unchanged (code 0 coming back as the space that is its glyph); any bytes
// read as UTF-8 give one code per character, the character's own code where
// the PC has it, and never a control code that was not in the bytes.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "pc/Cp437.h"

namespace {

// The code points of a text when it is valid UTF-8, decoded by the C
// library's own UTF-8 locale, not by the code under test.
std::optional<std::vector<char32_t>> codePointsOf(std::string_view text) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    fuzz::require(utf8 != locale_t{}, "the C.UTF-8 locale exists");
    const locale_t previous = uselocale(utf8);
    std::vector<char32_t> codePoints;
    std::mbstate_t state{};
    bool valid = true;
    while (!text.empty()) {
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, text.data(), text.size(), &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
            static_cast<char32_t>(wide) > 0x10FFFF) {
            valid = false;
            break;
        }
        codePoints.push_back(static_cast<char32_t>(wide));
        text.remove_prefix(length == 0 ? 1 : length);  // 0: a NUL was read
    }
    uselocale(previous);
    if (!valid) return std::nullopt;
    return codePoints;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool isControlCode(uint8_t code) {
    return code < 0x20 || code == 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as a CP437 text.
    std::string spaced(bytes);
    for (char& ch : spaced) {
        if (ch == '\0') ch = ' ';
    }
    fuzz::require(pc::utf8ToCp437(pc::cp437ToUtf8(bytes)) == spaced,
                  "CP437 to UTF-8 and back is the same text");

    // The bytes as UTF-8.
    const std::string text = pc::utf8ToCp437(bytes);
    fuzz::require(text.size() <= bytes.size(), "no more codes than bytes");
    for (int control = 0; control < 0x80; ++control) {
        const auto code = static_cast<uint8_t>(control);
        if (!isControlCode(code)) continue;
        std::string glyph;
        pc::appendUtf8(glyph, pc::cp437ToUnicode(code));
        fuzz::require(occurrences(text, std::string(1, static_cast<char>(code))) <=
                          occurrences(bytes, std::string(1, static_cast<char>(code))) +
                              occurrences(bytes, glyph),
                      "a control code comes only from its own byte or its glyph");
    }
    if (const auto codePoints = codePointsOf(bytes)) {
        fuzz::require(text.size() == codePoints->size(), "valid UTF-8: one code per character");
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto code = static_cast<uint8_t>(text[i]);
            const char32_t want = (*codePoints)[i];
            // ASCII, control codes included, stands for itself.
            const bool own = want < 0x80 || pc::unicodeToCp437(want).has_value();
            fuzz::require(own ? code == want || pc::cp437ToUnicode(code) == want : code == '?',
                          "valid UTF-8: each character its own code, or '?'");
        }
    }
    return 0;
}
