#include "cli/ImportDocument.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/Failure.h"
#include "cli/OpenForReading.h"
#include "pc/Cp437.h"

namespace cli {

namespace {

// A value quoted in a message is cut to this many characters.
constexpr std::size_t shownLength = 40;
// A total score wider than the form's field cannot be typed there, and would be cut.
constexpr std::size_t totalScoreWidth = app::PilotForm::totalScoreWidth;

// A character as a message shows it: control characters (C0, DEL and C1)
// escaped, so that a message stays one line that no terminal acts on.
void appendShown(std::string& out, char32_t cp, bool inQuotes) {
    static constexpr std::pair<char32_t, const char*> shortEscapes[] = {
        {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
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

// Text as a message shows it, cut to shownLength characters on the screen
// with "…" where more followed (an escape counts as the characters it
// takes); blanks folded to one space when folding (document text, not a value).
std::string shown(std::string_view text, bool inQuotes) {
    std::string out;
    std::size_t count = 0;
    bool blank = false;
    pc::forEachCharacter(text, [&](std::optional<char32_t> codePoint) {
        const char32_t cp = codePoint.value_or(U'\uFFFD');
        const bool isBlank = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
        std::string piece;
        if (!inQuotes && isBlank) {
            if (!blank) piece = " ";
        } else {
            appendShown(piece, cp, inQuotes);
        }
        blank = !inQuotes && isBlank;
        const std::size_t width = pc::glyphCount(piece);
        if (count + width > shownLength) {
            out += "…";
            return false;
        }
        out += piece;
        count += width;
        return true;
    });
    return out;
}

// A text value as a message quotes it, in JSON's quotes and escapes.
std::string quoted(std::string_view utf8) {
    std::string text = "\"";
    text.append(shown(utf8, true)).append("\"");
    return text;
}

// Where a value sits: [2] for the third object, [2].rank for its rank. A key
// that is not a plain word is quoted.
std::string placeOf(std::size_t index, std::optional<std::string_view> key = std::nullopt) {
    // Appended piece by piece: "[" + ... draws a false -Wrestrict from GCC 12.
    std::string place = "[";
    place += std::to_string(index);
    place += ']';
    if (!key) return place;
    const bool plain = !key->empty() && key->size() <= shownLength &&
                       std::all_of(key->begin(), key->end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_';
                       });
    place += '.';
    place += plain ? std::string(*key) : quoted(*key);
    return place;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool startsValue(char c) {
    return c == '{' || c == '[' || c == '"' || c == '-' || isDigit(c) || c == 't' || c == 'f' ||
           c == 'n';
}

// The slot of a key in a pilot object: 0 for "number", field i + 1 for pilotFields[i].
std::optional<std::size_t> slotOf(std::string_view key) {
    if (key == "number") return 0;
    for (std::size_t i = 0; i < pilotFields.size(); ++i)
        if (pilotFields[i].key == key) return i + 1;
    return std::nullopt;
}

// The reader walks the text once, front to back. Only the two levels a
// listing has are ever entered: a value where a pilot object or a field's
// value should be is refused at its place, so nesting never goes deeper and
// nothing is read recursively.
class Reader {
  public:
    Reader(std::string_view text, const std::string& documentName)
        : text_(text), documentName_(documentName) {}

    std::vector<PilotChange> pilots() {
        // A byte order mark, as some editors save UTF-8, is no part of the JSON.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        skipBlanks();
        if (atEnd() || peek() != '[') {
            if (!atEnd() && startsValue(peek()))
                throw Failure(documentName_ + ": the document is not an array of pilots");
            unexpected("an array of pilots");
        }
        ++pos_;
        std::vector<PilotChange> changes;
        std::bitset<pilotCount + 1> seen;
        skipBlanks();
        if (!atEnd() && peek() == ']') {
            ++pos_;
        } else {
            for (std::size_t index = 0;; ++index) {
                skipBlanks();
                if (atEnd() || !startsValue(peek())) unexpected("a pilot object");
                if (peek() != '{') refuse(placeOf(index), shownValue() + " is not a pilot object");
                changes.push_back(pilot(index, seen));
                skipBlanks();
                if (consume(',')) continue;
                if (consume(']')) break;
                unexpected("',' or ']'");
            }
        }
        skipBlanks();
        if (!atEnd()) {
            if (peek() == '\0') malformed(pos_, "a NUL byte after the array of pilots");
            malformed(pos_, "more after the array of pilots: " + shown(text_.substr(pos_), false));
        }
        return changes;
    }

  private:
    struct Number {
        std::string_view source;
        bool whole = true;        // no fraction, no exponent
        bool outOfRange = false;  // whole, but past int64_t
        int64_t value = 0;
    };

    [[noreturn]] void refuse(const std::string& place, const std::string& what) const {
        throw Failure(documentName_ + ": " + place + ": " + what);
    }
    [[noreturn]] void malformed(std::size_t offset, const std::string& what) const {
        refuse("at offset " + std::to_string(offset), what);
    }
    // Pre: what stands at pos_ is not what the JSON grammar allows there.
    [[noreturn]] void unexpected(const std::string& wanted) const {
        const std::string where = " where " + wanted + " should be";
        if (atEnd()) malformed(pos_, "the document ends" + where);
        const auto byte = static_cast<uint8_t>(peek());
        if (byte == 0) malformed(pos_, "a NUL byte" + where);
        if (byte > 0x20 && byte < 0x7F) malformed(pos_, std::string("'") + peek() + "'" + where);
        char shownByte[8];
        std::snprintf(shownByte, sizeof shownByte, "0x%02X", byte);
        malformed(pos_, std::string("byte ") + shownByte + where);
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    bool consume(char c) {
        if (atEnd() || peek() != c) return false;
        ++pos_;
        return true;
    }
    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    // Pre: startsValue(peek()). The value as a refusal quotes it.
    std::string shownValue() {
        const char c = peek();
        if (c == '"') return quoted(readText());
        if (c == '{' || c == '[') return shownContainer();
        if (c == 't' || c == 'f' || c == 'n') return std::string(readLiteral());
        return shown(readNumber().source, false);
    }

    // Pre: '{' or '[' is next. The array or object, or as much of it as a
    // message shows: only that much is looked at, however deep it goes.
    std::string shownContainer() const {
        constexpr std::size_t lookedAt = shownLength * 6;
        const std::string_view start = text_.substr(pos_, lookedAt);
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
        const std::string text = shown(start, false);
        return text.ends_with("…") ? text : text + "…";
    }

    std::string_view readLiteral() {
        for (std::string_view literal : {"true", "false", "null"}) {
            if (text_.substr(pos_, literal.size()) == literal) {
                pos_ += literal.size();
                return literal;
            }
        }
        unexpected("a value");
    }

    // Pre: '-' or a digit is next.
    Number readNumber() {
        Number number;
        const std::size_t begin = pos_;
        const bool negative = consume('-');
        if (atEnd() || !isDigit(peek())) unexpected("a digit");
        uint64_t magnitude = 0;
        if (!consume('0')) {
            for (; !atEnd() && isDigit(peek()); ++pos_) {
                const auto digit = static_cast<uint64_t>(peek() - '0');
                if (magnitude > (UINT64_MAX - digit) / 10) number.outOfRange = true;
                magnitude = magnitude * 10 + digit;
            }
        }
        if (consume('.')) {
            number.whole = false;
            if (atEnd() || !isDigit(peek())) unexpected("a digit");
            while (!atEnd() && isDigit(peek())) ++pos_;
        }
        if (consume('e') || consume('E')) {
            number.whole = false;
            if (!consume('+')) consume('-');
            if (atEnd() || !isDigit(peek())) unexpected("a digit");
            while (!atEnd() && isDigit(peek())) ++pos_;
        }
        number.source = text_.substr(begin, pos_ - begin);
        constexpr auto largest = static_cast<uint64_t>(INT64_MAX);
        if (negative ? magnitude > largest + 1 : magnitude > largest) number.outOfRange = true;
        if (!number.outOfRange)
            number.value =
                negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        return number;
    }

    // Pre: '"' is next. The text's characters in UTF-8, escapes undone.
    std::string readText() {
        ++pos_;
        std::string text;
        for (;;) {
            if (atEnd()) malformed(pos_, "the document ends inside a text");
            const auto byte = static_cast<uint8_t>(peek());
            if (byte == '"') {
                ++pos_;
                return text;
            }
            if (byte == '\\') {
                readEscape(text);
            } else if (byte < 0x20) {
                malformed(pos_, byte == 0 ? "a NUL byte inside a text"
                                          : "a control character inside a text (write it "
                                            "as an escape)");
            } else if (byte < 0x80) {
                text += static_cast<char>(byte);
                ++pos_;
            } else {
                const pc::Utf8Character character = pc::decodeUtf8(text_.substr(pos_));
                if (!character.codePoint) malformed(pos_, "bytes that are not UTF-8 inside a text");
                text.append(text_.substr(pos_, character.length));
                pos_ += character.length;
            }
        }
    }

    // Pre: a backslash inside a text is next.
    void readEscape(std::string& text) {
        const std::size_t begin = pos_++;
        if (atEnd()) malformed(pos_, "the document ends inside a text");
        static constexpr std::pair<char, char> simple[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},
                                                           {'b', '\b'}, {'f', '\f'},  {'n', '\n'},
                                                           {'r', '\r'}, {'t', '\t'}};
        for (const auto& [letter, meaning] : simple) {
            if (peek() == letter) {
                text += meaning;
                ++pos_;
                return;
            }
        }
        if (peek() != 'u') malformed(begin, "an escape that JSON does not have");
        ++pos_;
        char32_t cp = readHex(begin);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The first half of a pair: the second half must follow at once.
            if (text_.substr(pos_, 2) != "\\u") malformed(begin, "half of a surrogate pair");
            pos_ += 2;
            const char32_t low = readHex(begin);
            if (low < 0xDC00 || low > 0xDFFF) malformed(begin, "half of a surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            malformed(begin, "half of a surrogate pair");
        }
        pc::appendUtf8(text, cp);
    }

    char32_t readHex(std::size_t escapeAt) {
        char32_t value = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            if (atEnd()) malformed(pos_, "the document ends inside a text");
            const char c = peek();
            const int digit = isDigit(c)             ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) malformed(escapeAt, "a \\u escape without four hex digits");
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    int64_t wholeNumber(const std::string& place) {
        if (peek() != '-' && !isDigit(peek())) refuse(place, shownValue() + " is not a number");
        const Number number = readNumber();
        const std::string text = shown(number.source, false);
        if (!number.whole) refuse(place, text + " is not a whole number");
        if (number.outOfRange)
            refuse(place,
                   text + (number.source.starts_with('-') ? " is too small" : " is too large"));
        return number.value;
    }

    // The name in the PC's character set, as the form would hold it.
    std::string cp437Name(const std::string& utf8, const std::string& place) const {
        std::string name;
        pc::forEachCharacter(utf8, [&](std::optional<char32_t> codePoint) {
            const char32_t cp = codePoint.value_or(0);
            const auto code = cp != 0 && cp < 0x80
                                  ? std::optional<uint8_t>(static_cast<uint8_t>(cp))
                                  : pc::unicodeToCp437(cp);
            if (!code) {
                std::string lacking;
                pc::appendUtf8(lacking, cp);
                refuse(place, quoted(utf8) + " has " + quoted(lacking) +
                                  ", which the PC character set lacks");
            }
            name += static_cast<char>(*code);
        });
        if (name.size() > app::PilotRecord::nameLength)
            refuse(place, quoted(utf8) + " is longer than " +
                              std::to_string(app::PilotRecord::nameLength) + " PC characters");
        return name;
    }

    // Pre: '{' is next.
    PilotChange pilot(std::size_t index, std::bitset<pilotCount + 1>& seen) {
        ++pos_;
        PilotChange change;
        std::bitset<pilotFields.size() + 1> given;
        skipBlanks();
        if (!consume('}')) {
            for (;;) {
                skipBlanks();
                if (atEnd() || peek() != '"') unexpected("a key");
                const std::string key = readText();
                const std::string place = placeOf(index, key);
                skipBlanks();
                if (!consume(':')) unexpected("':'");
                skipBlanks();
                if (atEnd() || !startsValue(peek())) unexpected("a value");
                const auto slot = slotOf(key);
                if (!slot) refuse(place, "unknown key");
                if (given[*slot]) refuse(place, "given twice in one object");
                given.set(*slot);
                value(change, *slot, place, seen);
                skipBlanks();
                if (consume(',')) continue;
                if (consume('}')) break;
                unexpected("',' or '}'");
            }
        }
        if (!given[0]) refuse(placeOf(index), "the pilot has no \"number\"");
        return change;
    }

    void value(PilotChange& change, std::size_t slot, const std::string& place,
               std::bitset<pilotCount + 1>& seen) {
        if (slot == 0) {
            const int64_t number = wholeNumber(place);
            if (number < 1 || number > pilotCount)
                refuse(place, std::to_string(number) + " is not a pilot number (1-8)");
            change.number = static_cast<int>(number);
            if (seen[change.number])
                refuse(place, "pilot " + std::to_string(number) + " is given twice");
            seen.set(change.number);
        } else if (slot == 1) {
            if (peek() != '"') refuse(place, shownValue() + " is not a text");
            std::string name = readText();
            change.nameCp437 = cp437Name(name, place);
            change.name = std::move(name);
        } else {
            const int64_t number = wholeNumber(place);
            const std::string text = std::to_string(number);
            if (pilotFields[slot - 1].key == "total_score" && text.size() > totalScoreWidth)
                refuse(place, text + " is wider than the field's " +
                                  std::to_string(totalScoreWidth) + " characters");
            change.numbers[slot - 2] = number;
        }
    }

    std::string_view text_;
    const std::string& documentName_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<PilotChange> parsePilots(std::string_view jsonText, const std::string& documentName) {
    return Reader(jsonText, documentName).pilots();
}

std::string documentName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::string readDocument(const std::string& path) {
    std::FILE* const input = path == "-" ? stdin : openForReading(path);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(input == stdin ? nullptr : input,
                                                                std::fclose);
    const auto fail = [&] {
        throw Failure("cannot read '" + documentName(path) + "': " + std::strerror(errno));
    };
    if (!input) fail();
    std::string text;
    char buffer[64 * 1024];
    // One byte past the limit tells a document that is too large.
    while (text.size() <= documentSizeLimit) {
        const std::size_t wanted = std::min(sizeof buffer, documentSizeLimit + 1 - text.size());
        const std::size_t got = std::fread(buffer, 1, wanted, input);
        if (got == 0) break;
        text.append(buffer, got);
    }
    if (std::ferror(input)) fail();
    if (text.size() > documentSizeLimit)
        throw Failure(documentName(path) + ": the document is larger than " +
                      std::to_string(documentSizeLimit / 1024 / 1024) +
                      " MiB, far more than a listing of the eight pilots");
    return text;
}

}  // namespace cli
