#include "cli/ImportDocument.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/DocumentText.h"
#include "cli/Failure.h"
#include "cli/OpenForReading.h"
#include "pc/Cp437.h"

namespace cli {

namespace {

using Json = nlohmann::json;

// A total score wider than the form's field cannot be typed there, and would be cut.
constexpr std::size_t totalScoreWidth = app::PilotForm::totalScoreWidth;

// A pointer into the document that notes the last character the parser has
// read: the parser hands a value over right after its last character (or
// the one character it looked past a number), so its place is found from there.
class NotingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NotingIterator(const char* at, const char** lastRead) : at_(at), lastRead_(lastRead) {}
    reference operator*() const {
        *lastRead_ = at_;
        return *at_;
    }
    NotingIterator& operator++() {
        ++at_;
        return *this;
    }
    NotingIterator operator++(int) {
        NotingIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const NotingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_;
    const char** lastRead_;
};

// The slot of a key in a pilot object: 0 for "number", field i + 1 for pilotFields[i].
std::optional<std::size_t> slotOf(std::string_view key) {
    // Slot 0 is kept apart because "number" selects the pilot and is not one of pilotFields. Slot
    // 1 is then the name, and slot s from 2 on belongs to numbers[s - 2].
    if (key == "number") return 0;
    for (std::size_t i = 0; i < pilotFields.size(); ++i)
        if (pilotFields[i].key == key) return i + 1;
    return std::nullopt;
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A refusal and the byte it points at.
struct Refusal {
    std::size_t at;
    std::string message;
};

// The name in the PC's character set, as the form would hold it, in name;
// or why it cannot be.
std::optional<std::string> cp437Name(const std::string& utf8, std::string& name) {
    std::optional<std::string> refusal;
    pc::forEachCharacter(utf8, [&](std::optional<char32_t> codePoint) {
        const char32_t cp = codePoint.value_or(0);
        const auto code = cp != 0 && cp < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(cp))
                                               : pc::unicodeToCp437(cp);
        if (!code) {
            std::string lacking;
            pc::appendUtf8(lacking, cp);
            refusal = quotedValue(utf8) + " has " + quotedValue(lacking) +
                      ", which the PC character set lacks";
            return false;
        }
        name += static_cast<char>(*code);
        return true;
    });
    if (!refusal && name.size() > app::PilotRecord::nameLength)
        refusal = quotedValue(utf8) + " is longer than " +
                  std::to_string(app::PilotRecord::nameLength) + " PC characters";
    return refusal;
}

// A value as the parser handed it over: enough to check it and to quote it.
struct Value {
    enum class Kind { number, text, literal, container };
    Value(Kind kind, std::size_t at, std::string shown)
        : kind(kind), at(at), shown(std::move(shown)) {}

    Kind kind;
    std::size_t at;     // its first byte in the document
    std::string shown;  // as a message quotes it
    bool whole = false;
    bool outOfRange = false;  // whole, but past int64_t
    int64_t number = 0;
    std::string text;  // a text's characters, escapes undone
};

// The SAX handler: the listing's two levels, an array of pilot objects whose
// values are numbers and texts. Anything else stops the parser at once at
// its place, so nothing deeper is ever read. A refusal inside an object
// waits for the object's "number" (keys come in any order) to name the pilot.
class PilotsReader {
  public:
    // The parser reads text, which whole begins with.
    PilotsReader(std::string_view whole, std::string_view text, const char** lastRead)
        : whole_(whole), text_(text), lastRead_(lastRead) {}

    std::vector<PilotChange> changes;
    std::optional<Refusal> refusal;  // set once the parser has been stopped
    bool arrayEnded = false;

    bool null() { return value(literal("null")); }
    bool boolean(bool yes) { return value(literal(yes ? "true" : "false")); }
    bool number_integer(int64_t number) { return value(wholeNumber(number, false)); }
    bool number_unsigned(uint64_t number) {
        if (number <= static_cast<uint64_t>(INT64_MAX))
            return value(wholeNumber(static_cast<int64_t>(number), false));
        return value(wholeNumber(0, true));
    }
    bool number_float(double, const std::string& source) { return value(fraction(source)); }
    bool string(std::string& text) {
        Value string{Value::Kind::text, startOfText(), quotedValue(text)};
        string.text = std::move(text);
        return value(string);
    }
    bool binary(Json::binary_t&) { return false; }  // JSON text has none

    bool start_array(std::size_t) { return start('['); }
    bool start_object(std::size_t) { return start('{'); }
    // Only the array of pilots ends: a list inside it is refused where it starts.
    bool end_array() {
        arrayEnded = true;
        depth_ = 0;
        return true;
    }
    bool key(std::string& name) {
        key_ = slotOf(name);
        keyName_ = keyName(name);
        const std::size_t at = startOfText();
        if (pending_) return true;  // only the number is still looked for
        if (!key_) return refuse(at, "unknown key");
        if (given_[*key_]) return refuse(at, "given twice in one object");
        given_.set(*key_);
        return true;
    }
    bool end_object() {
        if (pending_) return stopAtPending();
        if (!given_[0]) return stop(objectAt_, "", "the pilot has no \"number\"");
        change_.place = placeIn(whole_, objectAt_) + ": " + itemPlace();
        changes.push_back(std::move(change_));
        depth_ = 1;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        // A number too large for any range is still a value at its place.
        if (error.id == 406 && !refusal) {
            const std::size_t at = startOfNumber();
            Value number{Value::Kind::number, at, shown(token, false)};
            value(number);
        }
        if (!refusal && pending_) stopAtPending();
        if (!refusal) syntaxError(position, error.what());
        return false;
    }

  private:
    // Pre: a value has just been read.
    bool value(const Value& value) {
        if (depth_ == 0) {
            refusal = Refusal{value.at, "the document is not an array of pilots"};
            return false;
        }
        if (depth_ == 1) {
            ++item_;
            change_ = PilotChange{};
            return stop(value.at, "", value.shown + " is not a pilot object");
        }
        if (!key_ || (pending_ && *key_ != 0)) return true;  // refused already
        if (*key_ == 0) return pilotNumber(value);
        if (*key_ == 1) {
            if (value.kind != Value::Kind::text)
                return refuse(value.at, value.shown + " is not a text");
            std::string nameCp437;
            if (const auto why = cp437Name(value.text, nameCp437)) return refuse(value.at, *why);
            change_.nameCp437 = std::move(nameCp437);
            change_.name = value.text;
            return true;
        }
        if (const auto why = wholeNumberRefusal(value)) return refuse(value.at, *why);
        const std::string text = std::to_string(value.number);
        if (pilotFields[*key_ - 1].key == "total_score" && text.size() > totalScoreWidth)
            return refuse(value.at, text + " is wider than the field's " +
                                        std::to_string(totalScoreWidth) + " characters");
        change_.numbers[*key_ - 2] = value.number;
        return true;
    }

    bool pilotNumber(const Value& value) {
        if (const auto why = wholeNumberRefusal(value)) return refuse(value.at, *why);
        if (value.number < 1 || value.number > pilotCount)
            return refuse(value.at, std::to_string(value.number) + " is not a pilot number (1-8)");
        const int number = static_cast<int>(value.number);
        if (itemOfPilot_[number] != 0)
            return refuse(value.at, "pilot " + std::to_string(number) + " is given twice (item " +
                                        std::to_string(itemOfPilot_[number]) + " is pilot " +
                                        std::to_string(number) + " too)");
        change_.number = number;
        itemOfPilot_[number] = item_;
        return true;
    }

    // Pre: '[' or '{' has just been read.
    bool start(char bracket) {
        const std::size_t at = lastReadIndex();
        if (depth_ == 0) {
            if (bracket == '{') {
                refusal = Refusal{at, "the document is not an array of pilots"};
                return false;
            }
            depth_ = 1;
            return true;
        }
        if (depth_ == 1 && bracket == '{') {
            depth_ = 2;
            ++item_;
            change_ = PilotChange{};
            given_.reset();
            pending_.reset();
            key_.reset();
            objectAt_ = at;
            return true;
        }
        const Value container{Value::Kind::container, at, shownContainer(text_.substr(at))};
        if (depth_ == 1) return value(container);
        // Never entered: a refusal made earlier in the object is said now, or this one.
        if (pending_) return stopAtPending();
        if (!key_) return false;
        return stop(at, keyName_,
                    container.shown + (*key_ == 1 ? " is not a text" : " is not a number"));
    }

    // A refusal of the current key or its value: said at once where the
    // pilot's number is known, else once the object's end has shown it.
    // Only the first of an object is said.
    bool refuse(std::size_t at, const std::string& what) {
        if (pending_) return true;
        if (change_.number != 0) return stop(at, keyName_, what);
        pending_ = Pending{at, keyName_, what};
        return true;
    }
    bool stopAtPending() {
        const Pending pending = *pending_;
        return stop(pending.at, pending.key, pending.what);
    }
    // Stops the parser with a refusal inside the array: item, key (if any), what.
    bool stop(std::size_t at, const std::string& key, const std::string& what) {
        refusal = Refusal{at, itemPlace() + (key.empty() ? "" : ": " + key) + ": " + what};
        return false;
    }

    void syntaxError(std::size_t position, std::string_view what) {
        // The parser counts the bytes it has read, the one that did not fit included.
        const std::size_t at = position > 0 ? position - 1 : 0;
        if (arrayEnded) {
            refusal = Refusal{
                at, at < whole_.size() && whole_[at] != '\0'
                        ? "more after the array of pilots: " + shown(whole_.substr(at), false)
                        : foundAt(whole_, at) + " after the array of pilots"};
            return;
        }
        const std::string_view wanted = depth_ == 0   ? "an array of pilots"
                                        : depth_ == 1 ? "a pilot object"
                                                      : "a value";
        refusal = Refusal{at, syntaxRefusal(whole_, at, what, wanted)};
    }

    // "item 3" for the third object, "pilot 2 (item 3)" once its number is known.
    std::string itemPlace() const {
        const std::string item = "item " + std::to_string(item_);
        if (change_.number == 0) return item;
        return "pilot " + std::to_string(change_.number) + " (" + item + ")";
    }
    Value literal(const char* name) const {
        const std::size_t end = lastReadIndex() + 1;
        return Value(Value::Kind::literal, end - std::strlen(name), name);
    }
    Value wholeNumber(int64_t number, bool outOfRange) const {
        const std::size_t at = startOfNumber();
        Value value{Value::Kind::number, at, shown(numberAt(at), false)};
        value.whole = true;
        value.outOfRange = outOfRange;
        value.number = number;
        return value;
    }
    Value fraction(const std::string& source) const {
        Value value{Value::Kind::number, startOfNumber(), shown(source, false)};
        // Digits only, past int64_t's range: whole, but too large or too small.
        value.whole = value.outOfRange = source.find_first_of(".eE") == std::string::npos;
        return value;
    }
    static std::optional<std::string> wholeNumberRefusal(const Value& value) {
        if (value.kind != Value::Kind::number) return value.shown + " is not a number";
        if (!value.whole) return value.shown + " is not a whole number";
        if (value.outOfRange)
            return value.shown + (value.shown.starts_with('-') ? " is too small" : " is too large");
        return std::nullopt;
    }

    std::size_t lastReadIndex() const {
        return *lastRead_ ? static_cast<std::size_t>(*lastRead_ - text_.data()) : 0;
    }
    // Pre: the closing quote of a text has just been read. Inside a text a
    // quote always follows an odd run of backslashes; the opening one does not.
    std::size_t startOfText() const {
        std::size_t at = lastReadIndex();
        while (at > 0) {
            --at;
            if (text_[at] != '"') continue;
            std::size_t backslashes = 0;
            while (at > backslashes && text_[at - backslashes - 1] == '\\') ++backslashes;
            if (backslashes % 2 == 0) break;
        }
        return at;
    }
    // Pre: a number has just been read, and perhaps the character after it.
    std::size_t startOfNumber() const {
        std::size_t at = lastReadIndex();
        if (at > 0 && !isNumberCharacter(text_[at])) --at;
        while (at > 0 && isNumberCharacter(text_[at - 1])) --at;
        return at;
    }
    std::string_view numberAt(std::size_t at) const {
        std::size_t end = at;
        while (end < text_.size() && isNumberCharacter(text_[end])) ++end;
        return text_.substr(at, end - at);
    }

    std::string_view whole_, text_;
    const char** lastRead_;
    int depth_ = 0;         // 1 inside the array, 2 inside a pilot object
    std::size_t item_ = 0;  // the object's place in the array, from 1
    std::size_t objectAt_ = 0;
    PilotChange change_;
    std::bitset<pilotFields.size() + 1> given_;
    std::optional<std::size_t> key_;  // the slot of the key whose value comes next
    std::string keyName_;             // as a message names it
    struct Pending {
        std::size_t at;
        std::string key, what;
    };
    std::optional<Pending> pending_;
    std::array<std::size_t, pilotCount + 1> itemOfPilot_{};
};

}  // namespace

std::vector<PilotChange> parsePilots(std::string_view jsonText, const std::string& documentName) {
    const auto refuse = [&](const Refusal& refusal) {
        throw Failure(documentName + ": " + placeIn(jsonText, refusal.at) + ": " + refusal.message);
    };
    // The parser takes a NUL for the end of the text: it is given what comes before one.
    const std::size_t nul = jsonText.find('\0');
    const std::string_view parsed = jsonText.substr(0, nul);
    const char* lastRead = nullptr;
    PilotsReader reader(jsonText, parsed, &lastRead);
    const bool accepted =
        Json::sax_parse(NotingIterator(parsed.data(), &lastRead),
                        NotingIterator(parsed.data() + parsed.size(), &lastRead), &reader);
    if (!accepted) refuse(reader.refusal.value_or(Refusal{0, "not a listing of pilots"}));
    if (nul != std::string_view::npos) refuse({nul, "a NUL byte after the array of pilots"});
    return std::move(reader.changes);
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
