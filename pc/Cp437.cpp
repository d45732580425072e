/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. One table of 256 glyphs
 * serves both directions: it is indexed by code one way, and searched in a copy sorted by code
 * point the other way. Incoming UTF-8 is checked strictly, and what is malformed or has no code
 * becomes a question mark. The directions differ for control codes: cp437ToUtf8 gives their
 * glyphs, while utf8ToCp437 passes code points below 80h through unchanged.
 */
#include "pc/Cp437.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace pc {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> glyphs{
    // 00-1F: the PC font's glyphs for the control codes (00 is blank).
    /* 00 */ 0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    /* 10 */ 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20-7E: ASCII; 7F: house.
    /* 20 */ 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    /* 30 */ 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    /* 40 */ 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    /* 50 */ 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    /* 60 */ 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    /* 70 */ 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 80-FF.
    /* 80 */ 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    /* 90 */ 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    /* A0 */ 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    /* B0 */ 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    /* C0 */ 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    /* D0 */ 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    /* E0 */ 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    /* F0 */ 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Code points sorted for the reverse look-up; code 0 is left out so that a
// typed or written space maps to 20h.
const auto& reverseTable() {
    // Built and sorted once, on the first call, then shared by later look-ups.
    static const auto table = [] {
        std::array<std::pair<char32_t, uint8_t>, 255> entries{};
        for (int code = 1; code < 256; ++code) {
            entries[code - 1] = {glyphs[code], static_cast<uint8_t>(code)};
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    return table;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t code) {
    return glyphs[code];
}

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
    const auto& table = reverseTable();
    // Pairs compare by code point, then by code. With 0, lower than any code in the table, the
    // search stops at the entry itself and not past it: U+00E9 finds the pair with 82h.
    const auto it = std::lower_bound(table.begin(), table.end(), std::pair{codePoint, uint8_t{0}});
    if (it == table.end() || it->first != codePoint) return std::nullopt;
    return it->second;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example U+2592 becomes E2 96 92: its top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    // Each glyph lies below U+10000, so three bytes a character is the most this can need.
    out.reserve(text.size() * 3);
    // The cast matters where char is signed: a byte from 80h up would otherwise be a negative
    // index.
    for (char ch : text) appendUtf8(out, glyphs[static_cast<uint8_t>(ch)]);
    return out;
}

// Decodes the character at the start of bytes, which must not be empty. The result holds the code
// point, or none when malformed, and the number of bytes it took. That number is at least 1, so a
// caller stepping by it always moves on.
Utf8Character decodeUtf8(std::string_view bytes) {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    // Continuation bytes after the lead, its payload, and the bounds of the
    // first continuation byte, which rule out overlong forms, surrogates and
    // code points past 10FFFF.
    struct Lead {
        uint8_t first, last;
        std::size_t continuations;
        uint8_t payloadMask, low, high;
    };
    // Leads missing here (80-C1 and F5-FF) can begin no character. The narrowed bounds do the
    // rest: E0 needs A0 or more, else two bytes would have done; ED stops at 9F, before the
    // surrogates; F4 stops at 8F, the end of Unicode.
    static constexpr Lead leads[] = {
        {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},
        {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},
        {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},
    };
    const auto form = std::find_if(std::begin(leads), std::end(leads), [lead](const Lead& l) {
        return lead >= l.first && lead <= l.last;
    });
    if (form == std::end(leads)) return {std::nullopt, 1};
    // Each continuation byte adds 6 bits: E2 96 92 starts as 2h, becomes 96h, then 2592h.
    char32_t codePoint = lead & form->payloadMask;
    for (std::size_t k = 1; k <= form->continuations; ++k) {
        // The bytes ran out in a character that was valid so far; the false tells this apart from
        // a wrong byte. E2 96 alone gives length 2 and false.
        if (k == bytes.size()) return {std::nullopt, k, false};
        const auto byte = static_cast<uint8_t>(bytes[k]);
        const uint8_t low = k == 1 ? form->low : 0x80;
        const uint8_t high = k == 1 ? form->high : 0xBF;
        // The length leaves out the wrong byte, so E2 41 gives 1 and the next call reads 41 as the
        // letter A.
        if (byte < low || byte > high) return {std::nullopt, k};  // it may begin something valid
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    return {codePoint, form->continuations + 1};
}

// A malformed sequence counts as one, just as utf8ToCp437 writes one byte for it, so the count
// equals the length of that function's result.
std::size_t glyphCount(std::string_view utf8) {
    std::size_t count = 0;
    forEachCharacter(utf8, [&](std::optional<char32_t>) { ++count; });
    return count;
}

std::string utf8ToCp437(std::string_view text) {
    std::string out;
    forEachCharacter(text, [&](std::optional<char32_t> codePoint) {
        if (!codePoint) {
            out += '?';
        } else if (*codePoint < 0x80) {
            // Taken as they are, without the look-up: the table holds glyphs for the control
            // codes, not the codes themselves, so a line feed would be found nowhere and turn into
            // a question mark.
            out += static_cast<char>(*codePoint);
        } else if (auto code = unicodeToCp437(*codePoint)) {
            out += static_cast<char>(*code);
        } else {
            out += '?';
        }
    });
    return out;
}

}  // namespace pc
