#include "terminal/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <variant>

#include "charset/Codeset.h"
#include "pc/Cp437.h"
#include "terminal/KeySequences.h"
#include "terminal/KeyStep.h"

namespace terminal {

using pc::Key;
using pc::Modifiers;
using namespace keystep;

namespace {

// A step that followed an ESC prefix: the same key with Alt held.
Step withAlt(Step step, std::size_t prefixLength) {
    if (step.kind == Kind::incomplete) return step;
    step.length += prefixLength;
    if (step.kind == Kind::key) {
        step.modifiers.alt = true;
    } else if (step.kind == Kind::character) {
        // The PC has no Alt form of a character typed by its code.
        step.kind = Kind::drop;
    }
    return step;
}

// What a control byte (00-1F) is on its own: Ctrl with the key that types it.
struct ControlByte {
    Key key;
    Modifiers modifiers;
};
constexpr std::array<ControlByte, 32> controlBytes{{
    {Key::Digit2, ctrlHeld},  // NUL: Ctrl-2 (Ctrl-@)
    {Key::A, ctrlHeld},      {Key::B, ctrlHeld},         {Key::C, ctrlHeld},
    {Key::D, ctrlHeld},      {Key::E, ctrlHeld},         {Key::F, ctrlHeld},
    {Key::G, ctrlHeld},      {Key::H, ctrlHeld},  // unless the terminal's Backspace sends it
    {Key::Tab, noModifiers}, {Key::J, ctrlHeld},         {Key::K, ctrlHeld},
    {Key::L, ctrlHeld},      {Key::Enter, noModifiers},  {Key::N, ctrlHeld},
    {Key::O, ctrlHeld},      {Key::P, ctrlHeld},         {Key::Q, ctrlHeld},
    {Key::R, ctrlHeld},      {Key::S, ctrlHeld},         {Key::T, ctrlHeld},
    {Key::U, ctrlHeld},      {Key::V, ctrlHeld},         {Key::W, ctrlHeld},
    {Key::X, ctrlHeld},      {Key::Y, ctrlHeld},         {Key::Z, ctrlHeld},
    {Key::Esc, noModifiers}, {Key::Backslash, ctrlHeld}, {Key::RightBracket, ctrlHeld},
    {Key::Digit6, ctrlHeld},  // Ctrl-^
    {Key::Minus, ctrlHeld},   // Ctrl-_
}};

std::optional<pc::BiosKey> biosKeyOf(const Step& step) {
    if (step.kind == Kind::key) return pc::pcKey(step.key, step.modifiers);
    if (step.kind == Kind::character) return pc::keyTypingCode(step.character);
    return std::nullopt;
}

// Terminfo key capabilities and the keys they name.
struct CapabilityKey {
    std::string name;
    Key key;
    Modifiers modifiers;
};

const std::vector<CapabilityKey>& keyCapabilities() {
    static const std::vector<CapabilityKey> capabilities = [] {
        std::vector<CapabilityKey> list;
        static constexpr std::array<Key, 12> functionKeys{
            Key::F1, Key::F2, Key::F3, Key::F4,  Key::F5,  Key::F6,
            Key::F7, Key::F8, Key::F9, Key::F10, Key::F11, Key::F12,
        };
        // kf13 and up are left to the shared forms: what they mean depends on the family.
        for (std::size_t i = 0; i < functionKeys.size(); ++i)
            list.push_back({"kf" + std::to_string(i + 1), functionKeys[i], noModifiers});
        const std::pair<const char*, Key> plain[] = {
            {"kcuu1", Key::Up},           {"kcud1", Key::Down},       {"kcub1", Key::Left},
            {"kcuf1", Key::Right},        {"khome", Key::Home},       {"kend", Key::End},
            {"kpp", Key::PageUp},         {"knp", Key::PageDown},     {"kich1", Key::Insert},
            {"kdch1", Key::Delete},       {"kent", Key::KeypadEnter}, {"kpADD", Key::KeypadPlus},
            {"kpSUB", Key::KeypadMinus},  {"kpMUL", Key::KeypadStar}, {"kpDIV", Key::KeypadSlash},
            {"kpDOT", Key::KeypadPeriod}, {"kpZRO", Key::Keypad0},
        };
        for (const auto& [name, key] : plain) list.push_back({name, key, noModifiers});
        list.push_back({"kcbt", Key::Tab, shiftHeld});
        // ncurses' names for modified keys: kLFT is Shift-Left, kLFT3..kLFT7 carry
        // xterm's modifier parameter 3..7 in the name.
        const std::pair<const char*, Key> modified[] = {
            {"UP", Key::Up},        {"DN", Key::Down},    {"LFT", Key::Left},  {"RIT", Key::Right},
            {"HOM", Key::Home},     {"END", Key::End},    {"IC", Key::Insert}, {"DC", Key::Delete},
            {"NXT", Key::PageDown}, {"PRV", Key::PageUp},
        };
        for (const auto& [base, key] : modified) {
            list.push_back({std::string("k") + base, key, shiftHeld});
            for (int parameter = 3; parameter <= 7; ++parameter) {
                list.push_back({std::string("k") + base + std::to_string(parameter), key,
                                *modifiersFromParameter(parameter)});
            }
        }
        return list;
    }();
    return capabilities;
}

// The value of a character's bytes in the trie; a key string's is its index.
constexpr uint32_t characterValue = 0x8000'0000;

// The key strings that begin with ESC and the characters that begin past
// ASCII: the only places the decoder looks for them.
PrefixTrie ownStringsOf(const KeyDecoder::Options& options) {
    std::vector<PrefixTrie::Entry> entries;
    for (std::size_t i = 0; i < options.keyStrings.size(); ++i) {
        const std::string& bytes = options.keyStrings[i].bytes;
        if (bytes.starts_with(esc)) entries.push_back({bytes, static_cast<uint32_t>(i)});
    }
    if (options.localCharacters) {
        for (const KeyDecoder::CharacterBytes& character : *options.localCharacters) {
            if (character.bytes.empty() || static_cast<uint8_t>(character.bytes[0]) < 0x80)
                continue;
            entries.push_back({character.bytes, characterValue | character.code});
        }
    }
    return PrefixTrie(entries);
}

}  // namespace

KeyDecoder::KeyDecoder(Options options) : options_(std::move(options)) {}

// Typed text, the most of what comes, straight from its table: the keys of
// the printable ASCII bytes from `at` on; where they end.
inline std::size_t KeyDecoder::takeTypedText(std::string_view in, std::size_t at) {
    for (; at < in.size(); ++at) {
        const auto byte = static_cast<uint8_t>(in[at]);
        if (byte < 0x20 || byte >= 0x7F) break;
        if (const auto key = typedKeys_[byte]) ready_.push_back(*key);
    }
    return at;
}

std::span<const std::string_view> KeyDecoder::terminfoCapabilities() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list{"kbs"};
        for (const CapabilityKey& capability : keyCapabilities()) list.push_back(capability.name);
        return list;
    }();
    return names;
}

KeyDecoder::Options KeyDecoder::optionsFor(const std::optional<Terminfo>& entry) {
    Options options;
    if (!entry) return options;
    options.backspaceIsCtrlH = entry->string("kbs") == "\b";
    for (const CapabilityKey& capability : keyCapabilities()) {
        const std::string_view bytes = entry->string(capability.name);
        // Only escape sequences: a single byte keeps its usual meaning (^H for
        // Left on an old terminal would take Backspace away).
        if (bytes.size() < 2 || bytes.size() > maxSequence || bytes[0] != esc) continue;
        options.keyStrings.push_back({std::string(bytes), capability.key, capability.modifiers});
    }
    return options;
}

std::optional<std::vector<KeyDecoder::CharacterBytes>> KeyDecoder::charactersIn(
    std::string_view codeset) {
    if (charset::isUtf8(codeset)) return std::nullopt;
    std::vector<CharacterBytes> characters;
    charset::CodesetConversion conversion(codeset);
    if (!conversion.valid()) return characters;  // a set nobody knows: ASCII is safe
    for (int code = 0x80; code <= 0xFF; ++code) {
        const auto bytes = conversion.convert(pc::cp437ToUnicode(static_cast<uint8_t>(code)));
        // A form that starts in ASCII would take the place of a key.
        if (!bytes || bytes->empty() || static_cast<uint8_t>(bytes->front()) < 0x80) continue;
        characters.push_back({*bytes, static_cast<uint8_t>(code)});
    }
    return characters;
}

void KeyDecoder::feed(std::string_view bytes) {
    if (!ownStrings_) {
        if (options_.localCodeset && !options_.localCharacters)
            options_.localCharacters = charactersIn(*options_.localCodeset);
        ownStrings_.emplace(ownStringsOf(options_));
    }
    if (!buffer_.empty()) {
        buffer_ += bytes;
        decode(false);
        return;
    }
    // Nothing held over: decoded where they are, only an unfinished end kept;
    // typed text first.
    std::size_t used = 0;
    if (skipping_ == Skip::none) {
        used = takeTypedText(bytes, 0);
        if (used == bytes.size()) return;
        if (used == 0 && repeatsLast(bytes)) {
            ready_.push_back(repeat_.key);
            return;
        }
    }
    const bool fromStart = skipping_ == Skip::none && used == 0;
    const std::size_t keysBefore = ready_.size();
    const KeyboardProtocol protocolBefore = protocol_;
    used += decodeBytes(bytes.substr(used), false);
    if (used < bytes.size()) {
        buffer_.assign(bytes.substr(used));
    } else if (fromStart && skipping_ == Skip::none && ready_.size() == keysBefore + 1 &&
               protocol_ == protocolBefore && bytes.size() <= repeat_.bytes.size()) {
        // A read that was one key and nothing else, to know again.
        repeat_.length = static_cast<uint8_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), repeat_.bytes.begin());
        repeat_.key = ready_.back();
        repeat_.protocol = protocol_;
    }
}

// Whether a read is the one remembered, decoded the same way from the start.
bool KeyDecoder::repeatsLast(std::string_view bytes) const {
    return repeat_.length != 0 && bytes.size() == repeat_.length && protocol_ == repeat_.protocol &&
           std::equal(bytes.begin(), bytes.end(), repeat_.bytes.begin());
}

std::optional<pc::BiosKey> KeyDecoder::force() {
    decode(true);
    return next();
}

void KeyDecoder::clear() {
    buffer_.clear();
    ready_.clear();
    readyTaken_ = 0;
    skipping_ = Skip::none;
}

// Decodes what the buffer holds; an unfinished tail stays unless forced.
void KeyDecoder::decode(bool forced) {
    buffer_.erase(0, decodeBytes(buffer_, forced));
    if (forced) skipping_ = Skip::none;
}

// Decodes what it can of `in`; the bytes taken.
std::size_t KeyDecoder::decodeBytes(std::string_view in, bool forced) {
    std::size_t at = 0;
    while (at < in.size()) {
        if (skipping_ != Skip::none) {
            at = skipOverlong(in, at, forced);
            if (skipping_ != Skip::none) break;  // all skipped, or a terminator may follow
            continue;
        }
        if (const auto byte = static_cast<uint8_t>(in[at]); byte >= 0x20 && byte < 0x7F) {
            at = takeTypedText(in, at);
            continue;
        }
        const Step step = decodeAt(in, at, forced);
        if (step.kind == Kind::incomplete) {
            if (forced) at = in.size();  // the steps never leave a forced decision open
            break;
        }
        if (step.kind == Kind::overlong) skipping_ = Skip::sequence;
        if (step.kind == Kind::overlongString) skipping_ = Skip::string;
        if (step.protocolForm && protocol_ == KeyboardProtocol::supported) {
            protocol_ = KeyboardProtocol::inUse;
        }
        if (step.kind == Kind::answer) {
            // The device attributes come last: without the flags before them, no protocol.
            if (step.answer == Answer::keyboardFlags) {
                if (protocol_ != KeyboardProtocol::inUse) protocol_ = KeyboardProtocol::supported;
            } else if (protocol_ == KeyboardProtocol::unknown) {
                protocol_ = KeyboardProtocol::unsupported;
            }
        }
        if (auto key = biosKeyOf(step)) ready_.push_back(*key);
        at += step.length;
    }
    return at;
}

// Drops the rest of an over-long sequence (to its final byte) or string (to
// its terminator) from `at`; where decoding goes on. Still skipping
// afterwards when every byte went, or when an ESC at the end may begin the
// string's terminator.
std::size_t KeyDecoder::skipOverlong(std::string_view in, std::size_t at, bool forced) {
    for (; at < in.size(); ++at) {
        const auto byte = static_cast<uint8_t>(in[at]);
        if (skipping_ == Skip::sequence) {
            if (isParameterByte(byte) || isIntermediateByte(byte)) continue;
            skipping_ = Skip::none;
            return isFinalByte(byte) ? at + 1 : at;
        }
        if (isStringByte(byte)) continue;
        if (byte == bel) {
            skipping_ = Skip::none;
            return at + 1;
        }
        if (byte == esc && at + 1 == in.size() && !forced) return at;
        skipping_ = Skip::none;
        // ST ends the string; any other control byte ends it too, and counts.
        return byte == esc && at + 1 < in.size() && in[at + 1] == '\\' ? at + 2 : at;
    }
    return at;
}

Step KeyDecoder::decodeAt(std::string_view in, std::size_t at, bool forced) const {
    if (in[at] != esc) return decodeByte(in, at, forced);
    if (auto own = matchOwnString(in, at, forced)) return *own;
    return decodeEscape(in, at, forced);
}

// The longest of the terminal's own strings at `at`; incomplete while the
// bytes could still grow into a longer one.
std::optional<Step> KeyDecoder::matchOwnString(std::string_view in, std::size_t at,
                                               bool forced) const {
    const PrefixTrie::Match match = ownStrings_->longest(in.substr(at));
    if (match.couldGrow && !forced) return incomplete();
    if (match.length == 0) return std::nullopt;
    if ((match.value & characterValue) != 0) {
        return typed(match.length, static_cast<uint8_t>(match.value));
    }
    const KeyString& own = options_.keyStrings[match.value];
    return pressed(match.length, own.key, own.modifiers);
}

// With the keyboard protocol in use, the terminal sends Esc and every Alt
// key as whole sequences, so an ESC prefix left alone is part of a sequence
// that was cut off (over a slow link, say): dropped, never taken for Esc.
// A terminal that answered but still sends the old forms keeps them.
Step KeyDecoder::unfinishedPrefix(Step legacyMeaning) const {
    if (protocol_ == KeyboardProtocol::inUse) return dropped(legacyMeaning.length);
    return legacyMeaning;
}

// Pre: "\x1B" is at `start`.
Step KeyDecoder::decodeEscape(std::string_view in, std::size_t start, bool forced) const {
    const std::size_t at = start + 1;
    if (at == in.size()) return forced ? unfinishedPrefix(pressed(1, Key::Esc)) : incomplete();
    switch (in[at]) {
        case '[':
            return decodeCsi(in, start, at + 1, forced);
        case 'O':
            return decodeSs3(in, start, at + 1, forced);
        case '\t':
            return pressed(2, Key::Tab, shiftHeld);  // the Linux console's back-tab
        case ']':
        case 'P':
        case 'X':
        case '^':
        case '_':
            return decodeControlString(in, start, forced);
        case esc:
            if (at + 1 == in.size()) {
                return forced ? unfinishedPrefix(pressed(2, Key::Esc, altHeld)) : incomplete();
            }
            // Alt sent as an ESC prefix to a sequence (iTerm2: "\E\E[D" is Alt-Left).
            if (in[at + 1] == '[' || in[at + 1] == 'O') return withAlt(decodeAt(in, at, forced), 1);
            return pressed(2, Key::Esc, altHeld);
        default:
            break;
    }
    const Step key = decodeByte(in, at, forced);
    // ESC before a stray byte: drop the ESC, the byte is dealt with on its own.
    if (key.kind == Kind::drop) return dropped(1);
    return withAlt(key, 1);
}

// Pre: "\x1B[" has just been read; it began at `start`, `at` is the next byte.
Step KeyDecoder::decodeCsi(std::string_view in, std::size_t start, std::size_t at,
                           bool forced) const {
    // Typed Alt-[ looks like the start of a CSI until more comes.
    const Step altBracket = pressed(at - start, Key::LeftBracket, altHeld);
    if (at == in.size()) return forced ? unfinishedPrefix(altBracket) : incomplete();
    if (in[at] == '[') return linuxFunctionKey(in, start, forced);
    const auto first = static_cast<uint8_t>(in[at]);
    if (!isParameterByte(first) && !isIntermediateByte(first) && !isFinalByte(first))
        return altBracket;

    const auto scanned = scanSequence(in, start, at, forced, true);
    if (const Step* ended = std::get_if<Step>(&scanned)) return *ended;
    return csiStep(std::get<Sequence>(scanned));
}

// Pre: "\x1BO" has just been read; it began at `start`, `at` is the next byte.
Step KeyDecoder::decodeSs3(std::string_view in, std::size_t start, std::size_t at,
                           bool forced) const {
    // Typed Alt-O (Alt with Shift-o) looks like the start of an SS3 until more comes.
    const Step altO = pressed(at - start, Key::O, shiftHeld | altHeld);
    if (at == in.size()) return forced ? unfinishedPrefix(altO) : incomplete();
    const auto first = static_cast<uint8_t>(in[at]);
    if (!isParameterByte(first) && !isIntermediateByte(first) && !isFinalByte(first)) return altO;

    const auto scanned = scanSequence(in, start, at, forced, false);
    if (const Step* ended = std::get_if<Step>(&scanned)) return *ended;
    return ss3Step(std::get<Sequence>(scanned));
}

// Pre: a control string's introducer began at `start`. Another program's
// query answered late (a colour, a setting, a capability) goes whole; the
// introducer alone, or with bytes no string holds, is the Alt key typed.
Step KeyDecoder::decodeControlString(std::string_view in, std::size_t start, bool forced) const {
    using String = ControlString::Kind;
    const ControlString scanned = scanControlString(in, start);
    switch (scanned.kind) {
        case String::ended:
            return dropped(scanned.length);
        case String::overlong:
            return overlongString(scanned.length);
        case String::unfinished:
            if (!forced) return incomplete();
            // With the keyboard protocol in use, Alt keys come as sequences:
            // the bytes are a string the timeout cut off, not typing.
            if (protocol_ == KeyboardProtocol::inUse) return dropped(scanned.length);
            break;
        case String::none:
            break;
    }
    return withAlt(decodeByte(in, start + 1, forced), 1);
}

// Pre: `at` is a byte other than ESC.
Step KeyDecoder::decodeByte(std::string_view in, std::size_t at, bool forced) const {
    const auto byte = static_cast<uint8_t>(in[at]);
    if (byte >= 0x80) {
        if (!options_.localCharacters) return decodeUtf8(in, at, forced);
        // A character of the input's set, or a byte that begins none.
        return matchOwnString(in, at, forced).value_or(dropped(1));
    }
    if (byte == 0x7F) return pressed(1, Key::Backspace);
    if (byte == 0x08 && options_.backspaceIsCtrlH) return pressed(1, Key::Backspace);
    if (byte < 0x20) return pressed(1, controlBytes[byte].key, controlBytes[byte].modifiers);
    const auto typedKey = pc::keyForAscii(static_cast<char>(byte));
    if (!typedKey) return dropped(1);
    return pressed(1, typedKey->key, Modifiers{.shift = typedKey->shift});
}

// Pre: `at` is a byte of 80h or above.
Step KeyDecoder::decodeUtf8(std::string_view in, std::size_t at, bool forced) const {
    const pc::Utf8Character character = pc::decodeUtf8(in.substr(at));
    if (!character.complete) return forced ? dropped(character.length) : incomplete();
    // A malformed part goes; the byte that broke it may begin something valid.
    if (!character.codePoint) return dropped(character.length);
    const auto code = pc::typedCode(*character.codePoint);
    if (!code) return dropped(character.length);
    return typed(character.length, *code);
}
}  // namespace terminal
