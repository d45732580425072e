/*
 * Turns pieces of a JSON document, and the parser's complaints about it, into short one-line
 * wording for messages. Quoted values, keys that are not plain words and excerpts of arrays or
 * objects go through one routine, which escapes control characters and cuts by displayed width.
 * Syntax errors take another path: the parser's message is stripped to its context and reason,
 * then joined to a description of the byte where parsing stopped. Nothing is kept between calls;
 * the results depend on the arguments alone.
 */
#include "cli/DocumentText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "pc/Cp437.h"

namespace cli {

namespace {

// Equals the default length of shown(), so a key too long to appear whole is never treated as
// plain.
constexpr std::size_t shownLength = 40;

// A character as a message shows it: control characters (C0, DEL and C1)
// escaped, so that a message stays one line that no terminal acts on.
void appendShown(std::string& out, char32_t cp, bool inQuotes) {
    // Outside quotes, shown() has already folded tabs and line ends to a space, so only \b and \f
    // reach this table from document text.
    static constexpr std::pair<char32_t, const char*> shortEscapes[] = {
        {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
    // Only a quoted value needs these escaped, or its end would be ambiguous; document text keeps
    // the quotes and backslashes it was written with.
    if (inQuotes && (cp == '"' || cp == '\\')) {
        out += '\\';
        out += static_cast<char>(cp);
        return;
    }
    for (const auto& [code, escape] : shortEscapes) {
        if (cp == code) {
            out += escape;
            return;
        }
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
        out += escape;
        return;
    }
    pc::appendUtf8(out, cp);
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string shown(std::string_view text, bool inQuotes, std::size_t length) {
    std::string out;
    std::size_t count = 0;
    bool blank = false;
    pc::forEachCharacter(text, [&](std::optional<char32_t> codePoint) {
        const char32_t cp = codePoint.value_or(U'\uFFFD');
        const bool isBlank = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
        std::string piece;
        if (!inQuotes && isBlank) {
            // A further blank in a run gives an empty piece of width 0, so it cannot trigger the
            // cut even when the line is already full.
            if (!blank) piece = " ";
        } else {
            appendShown(piece, cp, inQuotes);
        }
        blank = !inQuotes && isBlank;
        // An escape counts as the characters it takes.
        const std::size_t width = pc::glyphCount(piece);
        if (count + width > length) {
            out += "…";
            return false;
        }
        out += piece;
        count += width;
        return true;
    });
    return out;
}

std::string quotedValue(std::string_view utf8) {
    std::string text = "\"";
    text.append(shown(utf8, true)).append("\"");
    return text;
}

// An empty key is quoted too, as it would otherwise leave a gap in the message.
std::string keyName(std::string_view key) {
    const bool plain = !key.empty() && key.size() <= shownLength &&
                       std::all_of(key.begin(), key.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_';
                       });
    return plain ? std::string(key) : quotedValue(key);
}

// Finds the bracket that closes the first one by counting depth, without checking that the kinds
// match. In {"a":"]"} the ']' lies inside a text and is skipped, so the '}' at index 8 brings
// depth back to 0 and nine bytes are shown. The text must begin with '[' or '{', since depth has
// to rise before it can fall.
std::string shownContainer(std::string_view text) {
    // 240 bytes, which bounds the work however large the container is.
    constexpr std::size_t lookedAt = shownLength * 6;
    const std::string_view start = text.substr(0, lookedAt);
    std::size_t depth = 0;
    bool inText = false, escaped = false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const char c = start[i];
        if (inText) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
            return shown(start.substr(0, i + 1), false);
        }
    }
    // The container did not close within the bytes looked at, so "…" must follow even if those
    // bytes folded to something short; shown() may have added it already.
    const std::string shownStart = shown(start, false);
    return shownStart.ends_with("…") ? shownStart : shownStart + "…";
}

std::string foundAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return "the document ends";
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte == 0) return "a NUL byte";
    // A space falls outside this range and is named as byte 0x20, being hard to see between
    // quotes.
    if (byte > 0x20 && byte < 0x7F) return std::string("'") + text[at] + "'";
    char shownByte[16];
    std::snprintf(shownByte, sizeof shownByte, "byte 0x%02X", byte);
    return shownByte;
}

// The parser says "... column 2: syntax error while parsing value -
// unexpected ']'; expected ..." or "... - invalid string: ...; last read:
// '...'": what it was reading, and why it stopped.
std::string syntaxRefusal(std::string_view text, std::size_t at, std::string_view what,
                          std::string_view wanted) {
    // Drops the parser's own position; placeIn() words the place separately.
    if (const auto column = what.find(", column "); column != std::string_view::npos)
        what.remove_prefix(std::min(what.size(), what.find(": ", column) + 2));
    std::string_view context;
    // From "syntax error while parsing value - unexpected ']'" the context becomes "value" and
    // what is left starts at "unexpected".
    if (constexpr std::string_view syntax = "syntax error while parsing ";
        what.starts_with(syntax) && what.find(" - ") != std::string_view::npos) {
        context = what.substr(syntax.size(), what.find(" - ") - syntax.size());
        what.remove_prefix(what.find(" - ") + 3);
    }
    what = what.substr(0, what.find("; last read:"));
    static constexpr std::pair<std::string_view, std::string_view> plainer[] = {
        {"invalid string: control character",
         "a control character inside a text (write it as an escape)"},
        {"invalid string: ill-formed UTF-8", "bytes that are not UTF-8 inside a text"},
        {"invalid string: surrogate", "half of a surrogate pair"},
        {"invalid string: forbidden character after backslash",
         "an escape that JSON does not have"},
        {"invalid string: '\\u' must be followed", "a \\u escape without four hex digits"},
    };
    for (const auto& [parser, words] : plainer)
        if (what.starts_with(parser)) return std::string(words);
    if (what.starts_with("invalid string: missing closing quote"))
        return foundAt(text, at) + " inside a text";
    static constexpr std::pair<std::string_view, std::string_view> wantedIn[] = {
        {"object key", "a key"},
        {"object separator", "':'"},
        {"object", "',' or '}'"},
        {"array", "',' or ']'"},
    };
    if (what.starts_with("invalid number")) wanted = "a digit";
    // Runs last, so a context found in the table overrides both the caller's wanted and "a digit".
    for (const auto& [parsing, words] : wantedIn)
        if (context == parsing) wanted = words;
    return foundAt(text, at) + " where " + std::string(wanted) + " should be";
}

std::string placeIn(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, std::min(at, text.size()));
    const auto lines = std::count(before.begin(), before.end(), '\n');
    // The byte order mark can only precede the first line, so its three bytes are skipped there
    // alone.
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos
                                      ? (before.starts_with("\xEF\xBB\xBF") ? 3 : 0)
                                      : before.rfind('\n') + 1;
    const std::string_view line = before.substr(std::min(lineStart, before.size()));
    // Leaving out continuation bytes counts a UTF-8 character once, however many bytes it takes.
    const auto characters =
        std::count_if(line.begin(), line.end(), [](char c) { return !isContinuationByte(c); });
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(characters + 1);
}

}  // namespace cli
