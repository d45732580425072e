#include "terminal/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "pc/Cp437.h"
#include "terminal/Codeset.h"

namespace terminal {

using pc::Key;
using pc::Modifiers;

struct KeyDecoder::Step {
    enum class Kind {
        incomplete,  // only the start of something: wait for more bytes
        key,         // a key with modifiers, coded through the BIOS tables
        character,   // a CP437 character typed without a key of its own
        drop,        // bytes that make no key
        overlong,    // a sequence past the length limit: drop it to its end
        answer,      // the terminal's answer to a query: no key either
    };
    // What the terminal answered.
    enum class Answer { keyboardFlags, deviceAttributes };
    Kind kind = Kind::drop;
    std::size_t length = 0;  // bytes taken, counted from where the step began
    Key key = Key::Esc;
    Modifiers modifiers{};
    uint8_t character = 0;
    Answer answer = Answer::deviceAttributes;
    bool protocolForm = false;  // a key in the keyboard protocol's own form
};

namespace {

using Step = KeyDecoder::Step;
using Kind = Step::Kind;
using Answer = Step::Answer;

constexpr char esc = '\x1B';
constexpr Modifiers noModifiers{};
constexpr Modifiers shiftHeld{.shift = true};
constexpr Modifiers ctrlHeld{.ctrl = true};
constexpr Modifiers altHeld{.alt = true};

Step incomplete() {
    return Step{.kind = Kind::incomplete};
}
Step dropped(std::size_t length) {
    return Step{.kind = Kind::drop, .length = length};
}
Step overlong(std::size_t length) {
    return Step{.kind = Kind::overlong, .length = length};
}
Step pressed(std::size_t length, Key key, Modifiers modifiers = {}) {
    return Step{.kind = Kind::key, .length = length, .key = key, .modifiers = modifiers};
}
Step typed(std::size_t length, uint8_t character) {
    return Step{.kind = Kind::character, .length = length, .character = character};
}
Step answered(std::size_t length, Answer answer) {
    return Step{.kind = Kind::answer, .length = length, .answer = answer};
}

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return Modifiers{a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt};
}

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

bool isParameterByte(uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool isIntermediateByte(uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
bool isFinalByte(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool isPrivateMarker(uint8_t b) {
    return b >= 0x3C && b <= 0x3F;
}

// One whole sequence after its introducer (CSI or SS3), without intermediates.
struct Sequence {
    char marker = 0;              // a private marker ('<' '=' '>' '?') before the parameters
    std::string_view parameters;  // the parameter bytes after the marker
    char final = 0;
    std::size_t length = 0;  // counted from the ESC
};

// Pre: an introducer has just been read; the sequence began at `start`, and
// `at` is the next byte, a parameter, intermediate or final byte. Gives the
// whole sequence, or the step that ends it (incomplete, cut off, over-long,
// or no key at all). rxvt ends its Shift keys with '$', an intermediate byte
// elsewhere: where `dollarEnds`, a '$' ends an unmarked sequence.
std::variant<Sequence, Step> scanSequence(std::string_view in, std::size_t start, std::size_t at,
                                          bool forced, bool dollarEnds) {
    Sequence sequence;
    if (isPrivateMarker(static_cast<uint8_t>(in[at]))) sequence.marker = in[at];
    const std::size_t parameters = sequence.marker != 0 ? at + 1 : at;
    bool intermediates = false;
    std::size_t i = at;
    for (; i < in.size(); ++i) {
        if (i - start >= KeyDecoder::maxSequence) return overlong(i - start);
        const auto byte = static_cast<uint8_t>(in[i]);
        if (isParameterByte(byte)) continue;
        if (byte == '$' && dollarEnds && sequence.marker == 0 && !intermediates) break;
        if (isIntermediateByte(byte)) {
            intermediates = true;
            continue;
        }
        if (isFinalByte(byte)) break;
        // A control or non-ASCII byte cuts the sequence off: drop what came before it.
        return dropped(i - start);
    }
    if (i == in.size()) return forced ? dropped(i - start) : incomplete();
    sequence.length = i + 1 - start;
    // No key and no answer we ask for has intermediates.
    if (intermediates) return dropped(sequence.length);
    sequence.parameters = in.substr(parameters, i - parameters);
    sequence.final = in[i];
    return sequence;
}

// Numeric parameters of a sequence, each with its sub-parameters (after
// ':'); -1 where one was left out.
struct Parameters {
    static constexpr int absent = -1;
    // Past every code point; larger values saturate: no key has them.
    static constexpr int largest = 0x110000;
    static constexpr std::size_t maxFields = 3;
    static constexpr std::size_t maxSubFields = 3;
    std::size_t count = 0;
    bool subParameters = false;
    std::array<std::array<int, maxSubFields>, maxFields> values{};

    Parameters() {
        for (auto& field : values) field.fill(absent);
    }
    int operator[](std::size_t i) const { return i < count ? values[i][0] : absent; }
    int sub(std::size_t i, std::size_t j) const { return i < count ? values[i][j] : absent; }
    // The legacy key forms have at most two parameters and no sub-parameters.
    bool legacy() const { return count <= 2 && !subParameters; }
};

// Digits separated by ';' and ':'. None for other bytes or more fields than
// any key form has.
std::optional<Parameters> parseParameters(std::string_view text) {
    Parameters parameters;
    if (text.empty()) return parameters;
    std::size_t field = 0;
    std::size_t subField = 0;
    parameters.count = 1;
    for (char c : text) {
        if (c == ';') {
            if (++field == Parameters::maxFields) return std::nullopt;
            subField = 0;
            parameters.count = field + 1;
        } else if (c == ':') {
            if (++subField == Parameters::maxSubFields) return std::nullopt;
            parameters.subParameters = true;
        } else if (c >= '0' && c <= '9') {
            int& value = parameters.values[field][subField];
            value = value == Parameters::absent ? 0 : value;
            value = std::min(value * 10 + (c - '0'), Parameters::largest);
        } else {
            return std::nullopt;
        }
    }
    return parameters;
}

// The modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4, and 8 (xterm's Meta,
// the keyboard protocol's Super) and the protocol's Meta 32 taken as Alt.
// Caps Lock 64 and Num Lock 128 leave the key as it is; Hyper 16 the PC lacks.
std::optional<Modifiers> modifiersFromParameter(int parameter) {
    if (parameter <= 1) return noModifiers;
    const int bits = (parameter - 1) & ~(64 | 128);
    if (bits > 63 || (bits & 16) != 0) return std::nullopt;
    return Modifiers{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 42) != 0};
}

struct Press {
    Key key;
    Modifiers modifiers;
};

// A final byte and the key it ends.
struct FinalKey {
    char final;
    Key key;
};

std::optional<Key> keyForFinal(std::span<const FinalKey> table, char final) {
    for (const FinalKey& row : table) {
        if (row.final == final) return row.key;
    }
    return std::nullopt;
}

// Finals shared by CSI and SS3 in the xterm family.
constexpr FinalKey xtermFinals[] = {
    {'A', Key::Up},  {'B', Key::Down}, {'C', Key::Right}, {'D', Key::Left}, {'H', Key::Home},
    {'F', Key::End}, {'P', Key::F1},   {'Q', Key::F2},    {'R', Key::F3},   {'S', Key::F4},
};

// rxvt's lower-case arrow finals (Shift after CSI, Ctrl after SS3).
constexpr FinalKey rxvtArrowFinals[] = {
    {'a', Key::Up},
    {'b', Key::Down},
    {'c', Key::Right},
    {'d', Key::Left},
};

// The application-mode keypad (SS3 finals); digits type with NumLock on.
constexpr FinalKey keypadFinals[] = {
    {'p', Key::Keypad0},
    {'q', Key::Keypad1},
    {'r', Key::Keypad2},
    {'s', Key::Keypad3},
    {'t', Key::Keypad4},
    {'u', Key::Keypad5},
    {'v', Key::Keypad6},
    {'w', Key::Keypad7},
    {'x', Key::Keypad8},
    {'y', Key::Keypad9},
    {'n', Key::KeypadPeriod},
    {'M', Key::KeypadEnter},
    {'j', Key::KeypadStar},
    {'k', Key::KeypadPlus},
    {'m', Key::KeypadMinus},
    {'o', Key::KeypadSlash},
    // The VT keypad's comma sits where a PC keypad has its +; PuTTY sends it for +.
    {'l', Key::KeypadPlus},
    // Keypad = (VT, Mac): the PC has it only on the main block.
    {'X', Key::Equals},
};

// A number and the key it stands for, with modifiers the number implies.
struct NumberedKey {
    int number;
    Key key;
    Modifiers modifiers;
};

std::optional<Press> numberedKey(std::span<const NumberedKey> table, int number) {
    for (const NumberedKey& row : table) {
        if (row.number == number) return Press{row.key, row.modifiers};
    }
    return std::nullopt;
}

// The keys of `CSI n ~` (and rxvt's `$ ^ @` forms). Every other number,
// bracketed paste's 200 and 201 included, is no key.
constexpr NumberedKey tildeKeys[] = {
    {1, Key::Home, noModifiers},
    {2, Key::Insert, noModifiers},
    {3, Key::Delete, noModifiers},
    {4, Key::End, noModifiers},
    {5, Key::PageUp, noModifiers},
    {6, Key::PageDown, noModifiers},
    {7, Key::Home, noModifiers},
    {8, Key::End, noModifiers},
    {11, Key::F1, noModifiers},
    {12, Key::F2, noModifiers},
    {13, Key::F3, noModifiers},
    {14, Key::F4, noModifiers},
    {15, Key::F5, noModifiers},
    {17, Key::F6, noModifiers},
    {18, Key::F7, noModifiers},
    {19, Key::F8, noModifiers},
    {20, Key::F9, noModifiers},
    {21, Key::F10, noModifiers},
    {23, Key::F11, noModifiers},
    {24, Key::F12, noModifiers},
    // F13-F20 come from the terminals that number keys VT220-style, where
    // they are Shift-F3..Shift-F10.
    {25, Key::F3, shiftHeld},
    {26, Key::F4, shiftHeld},
    {28, Key::F5, shiftHeld},
    {29, Key::F6, shiftHeld},
    {31, Key::F7, shiftHeld},
    {32, Key::F8, shiftHeld},
    {33, Key::F9, shiftHeld},
    {34, Key::F10, shiftHeld},
};

// The keyboard protocol's `CSI code u` codes that are no character: the
// keys that have a control code of their own, and the keypad's keys, which
// it numbers apart (the cursor ones as what they do with NumLock off).
constexpr NumberedKey protocolKeys[] = {
    {9, Key::Tab, noModifiers},
    {13, Key::Enter, noModifiers},
    {27, Key::Esc, noModifiers},
    {127, Key::Backspace, noModifiers},
    {57399, Key::Keypad0, noModifiers},
    {57400, Key::Keypad1, noModifiers},
    {57401, Key::Keypad2, noModifiers},
    {57402, Key::Keypad3, noModifiers},
    {57403, Key::Keypad4, noModifiers},
    {57404, Key::Keypad5, noModifiers},
    {57405, Key::Keypad6, noModifiers},
    {57406, Key::Keypad7, noModifiers},
    {57407, Key::Keypad8, noModifiers},
    {57408, Key::Keypad9, noModifiers},
    {57409, Key::KeypadPeriod, noModifiers},
    {57410, Key::KeypadSlash, noModifiers},
    {57411, Key::KeypadStar, noModifiers},
    {57412, Key::KeypadMinus, noModifiers},
    {57413, Key::KeypadPlus, noModifiers},
    {57414, Key::KeypadEnter, noModifiers},
    {57415, Key::Equals, noModifiers},      // keypad =, as SS3 X
    {57416, Key::KeypadPlus, noModifiers},  // keypad separator, as SS3 l
    {57417, Key::Left, noModifiers},
    {57418, Key::Right, noModifiers},
    {57419, Key::Up, noModifiers},
    {57420, Key::Down, noModifiers},
    {57421, Key::PageUp, noModifiers},
    {57422, Key::PageDown, noModifiers},
    {57423, Key::Home, noModifiers},
    {57424, Key::End, noModifiers},
    {57425, Key::Insert, noModifiers},
    {57426, Key::Delete, noModifiers},
};

// The keyboard protocol's event type (a sub-parameter of the modifiers):
// only presses and repeats are keys.
constexpr int releaseEvent = 3;

Step pressOrDrop(const Sequence& sequence, std::optional<Press> press) {
    if (!press) return dropped(sequence.length);
    return pressed(sequence.length, press->key, press->modifiers);
}

// `CSI 1;m X` style: the first parameter, if any, is 1 and the second the modifier.
std::optional<Modifiers> modifiersAfterOne(const Parameters& parameters) {
    if (!parameters.legacy() || parameters[0] > 1) return std::nullopt;
    return modifiersFromParameter(parameters[1]);
}

// The handlers of unmarked CSI sequences, one per final byte.

Step csiCursorKey(const Sequence& sequence, const Parameters& parameters) {
    const auto key = keyForFinal(xtermFinals, sequence.final);
    const auto modifiers = modifiersAfterOne(parameters);
    if (!key || !modifiers) return dropped(sequence.length);
    return pressed(sequence.length, *key, *modifiers);
}

Step csiBackTab(const Sequence& sequence, const Parameters& parameters) {
    const auto modifiers = modifiersAfterOne(parameters);
    if (!modifiers) return dropped(sequence.length);
    return pressed(sequence.length, Key::Tab, *modifiers | shiftHeld);
}

Step csiRxvtShiftArrow(const Sequence& sequence, const Parameters& parameters) {
    const auto key = keyForFinal(rxvtArrowFinals, sequence.final);
    if (!key || parameters.count != 0) return dropped(sequence.length);
    return pressed(sequence.length, *key, shiftHeld);
}

// `CSI n ~` and `CSI n;m ~`; rxvt puts its modifiers in the final byte instead.
Step csiNumberedKey(const Sequence& sequence, const Parameters& parameters) {
    if (!parameters.legacy() || parameters[0] == Parameters::absent) {
        return dropped(sequence.length);
    }
    auto press = numberedKey(tildeKeys, parameters[0]);
    if (!press) return dropped(sequence.length);
    if (sequence.final == '~') {
        const auto modifiers = modifiersFromParameter(parameters[1]);
        if (!modifiers) return dropped(sequence.length);
        press->modifiers = press->modifiers | *modifiers;
        return pressOrDrop(sequence, press);
    }
    if (parameters.count != 1) return dropped(sequence.length);
    constexpr std::pair<char, Modifiers> rxvtFinals[] = {
        {'$', shiftHeld}, {'^', ctrlHeld}, {'@', ctrlHeld | shiftHeld}};
    for (const auto& [final, modifiers] : rxvtFinals) {
        if (sequence.final == final) press->modifiers = press->modifiers | modifiers;
    }
    return pressOrDrop(sequence, press);
}

// The keyboard protocol's `CSI code;modifiers u`, the code that of the key
// unshifted. A character beyond ASCII types as itself where CP437 has it.
Step protocolKey(const Sequence& sequence, const Parameters& parameters) {
    const int code = parameters[0];
    if (parameters.sub(1, 1) == releaseEvent) return dropped(sequence.length);
    const auto modifiers = modifiersFromParameter(parameters[1]);
    if (!modifiers) return dropped(sequence.length);
    if (auto press = numberedKey(protocolKeys, code)) {
        return pressed(sequence.length, press->key, *modifiers);
    }
    if (code >= 0x20 && code < 0x7F) {
        const auto typedKey = pc::keyForAscii(static_cast<char>(code));
        if (!typedKey) return dropped(sequence.length);
        return pressed(sequence.length, typedKey->key,
                       *modifiers | Modifiers{.shift = typedKey->shift});
    }
    const auto character =
        code >= 0x80 ? pc::unicodeToCp437(static_cast<char32_t>(code)) : std::nullopt;
    if (!character || *character < 0x80 || modifiers->ctrl || modifiers->alt) {
        return dropped(sequence.length);
    }
    return typed(sequence.length, *character);
}

Step csiProtocolKey(const Sequence& sequence, const Parameters& parameters) {
    // `CSI u` restores the cursor: no key.
    if (parameters[0] == Parameters::absent) return dropped(sequence.length);
    Step step = protocolKey(sequence, parameters);
    step.protocolForm = true;
    return step;
}

using CsiHandler = Step (*)(const Sequence&, const Parameters&);

constexpr auto csiHandlers = [] {
    std::array<CsiHandler, 0x80> table{};
    for (const FinalKey& row : xtermFinals) table[static_cast<uint8_t>(row.final)] = csiCursorKey;
    for (const FinalKey& row : rxvtArrowFinals)
        table[static_cast<uint8_t>(row.final)] = csiRxvtShiftArrow;
    table['Z'] = csiBackTab;
    for (char final : {'~', '$', '^', '@'}) table[static_cast<uint8_t>(final)] = csiNumberedKey;
    table['u'] = csiProtocolKey;
    return table;
}();

// The answers to keyboardProtocolQuery: `CSI ? flags u`, then the device
// attributes `CSI ? ... c`.
Step csiAnswer(const Sequence& sequence) {
    if (sequence.marker == '?' && sequence.final == 'u') {
        return answered(sequence.length, Answer::keyboardFlags);
    }
    if (sequence.marker == '?' && sequence.final == 'c') {
        return answered(sequence.length, Answer::deviceAttributes);
    }
    return dropped(sequence.length);
}

// Pre: a whole SS3 sequence.
std::optional<Press> ss3Key(const Parameters& parameters, char final) {
    if (!parameters.legacy()) return std::nullopt;
    if (auto key = keyForFinal(rxvtArrowFinals, final)) {
        if (parameters.count == 0) return Press{*key, ctrlHeld};
        return std::nullopt;
    }
    std::optional<Key> key = keyForFinal(xtermFinals, final);
    if (!key) key = keyForFinal(keypadFinals, final);
    if (!key) return std::nullopt;
    // konsole puts the modifier alone (`\EO2P`), old VTE after a 1 (`\EO1;2P`).
    const auto modifiers = parameters.count == 1 ? modifiersFromParameter(parameters[0])
                                                 : modifiersAfterOne(parameters);
    if (!modifiers) return std::nullopt;
    return Press{*key, *modifiers};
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
    if (step.kind == Kind::character) return pc::BiosKey{0, step.character, 0};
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

}  // namespace

KeyDecoder::KeyDecoder(Options options) : options_(std::move(options)) {}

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
    if (isUtf8(codeset)) return std::nullopt;
    std::vector<CharacterBytes> characters;
    CodesetConversion conversion(codeset);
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
    buffer_ += bytes;
    decode(false);
}

std::optional<pc::BiosKey> KeyDecoder::next() {
    if (ready_.empty()) return std::nullopt;
    const pc::BiosKey key = ready_.front();
    ready_.pop_front();
    return key;
}

bool KeyDecoder::waiting() const {
    return !buffer_.empty() || skipping_;
}

std::optional<pc::BiosKey> KeyDecoder::force() {
    decode(true);
    return next();
}

void KeyDecoder::clear() {
    buffer_.clear();
    ready_.clear();
    skipping_ = false;
}

// Decodes what the buffer holds; an unfinished tail stays unless forced.
void KeyDecoder::decode(bool forced) {
    const std::string_view in(buffer_);
    std::size_t at = 0;
    while (at < in.size()) {
        if (skipping_) {
            const auto byte = static_cast<uint8_t>(in[at]);
            if (isParameterByte(byte) || isIntermediateByte(byte)) {
                ++at;
                continue;
            }
            skipping_ = false;
            if (isFinalByte(byte)) {
                ++at;
                continue;
            }
        }
        const Step step = decodeAt(in, at, forced);
        if (step.kind == Kind::incomplete) {
            if (forced) at = in.size();  // the steps never leave a forced decision open
            break;
        }
        if (step.kind == Kind::overlong) skipping_ = true;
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
    buffer_.erase(0, at);
    if (forced) skipping_ = false;
}

Step KeyDecoder::decodeAt(std::string_view in, std::size_t at, bool forced) const {
    if (in[at] != esc) return decodeByte(in, at, forced);
    if (auto own = matchKeyString(in, at, forced)) return *own;
    return decodeEscape(in, at, forced);
}

// The longest of the terminal's own strings at `at`; incomplete while the
// bytes could still grow into a longer one.
std::optional<Step> KeyDecoder::matchKeyString(std::string_view in, std::size_t at,
                                               bool forced) const {
    const std::string_view rest = in.substr(at);
    const KeyString* best = nullptr;
    bool couldGrow = false;
    for (const KeyString& own : options_.keyStrings) {
        if (rest.starts_with(own.bytes)) {
            if (best == nullptr || own.bytes.size() > best->bytes.size()) best = &own;
        } else if (std::string_view(own.bytes).starts_with(rest)) {
            couldGrow = true;
        }
    }
    if (couldGrow && !forced) return incomplete();
    if (best == nullptr) return std::nullopt;
    return pressed(best->bytes.size(), best->key, best->modifiers);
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
    if (in[at] == '[') return decodeLinuxFunctionKey(in, start, forced);
    const auto first = static_cast<uint8_t>(in[at]);
    if (!isParameterByte(first) && !isIntermediateByte(first) && !isFinalByte(first))
        return altBracket;

    const auto scanned = scanSequence(in, start, at, forced, true);
    if (const Step* ended = std::get_if<Step>(&scanned)) return *ended;
    const Sequence& sequence = std::get<Sequence>(scanned);
    if (sequence.marker != 0) return csiAnswer(sequence);
    const auto parameters = parseParameters(sequence.parameters);
    const CsiHandler handler = csiHandlers[static_cast<uint8_t>(sequence.final)];
    if (!parameters || handler == nullptr) return dropped(sequence.length);
    return handler(sequence, *parameters);
}

// Pre: "\x1B[[" began at `start`.
Step KeyDecoder::decodeLinuxFunctionKey(std::string_view in, std::size_t start, bool forced) const {
    static constexpr std::array<Key, 5> keys{Key::F1, Key::F2, Key::F3, Key::F4, Key::F5};
    const std::size_t at = start + 3;
    if (at == in.size()) return forced ? dropped(3) : incomplete();
    const char final = in[at];
    if (final >= 'A' && final <= 'E')
        return pressed(4, keys[static_cast<std::size_t>(final - 'A')]);
    return dropped(isFinalByte(static_cast<uint8_t>(final)) ? 4 : 3);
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
    const Sequence& sequence = std::get<Sequence>(scanned);
    const auto parameters = parseParameters(sequence.parameters);
    if (sequence.marker != 0 || !parameters) return dropped(sequence.length);
    return pressOrDrop(sequence, ss3Key(*parameters, sequence.final));
}

// Pre: `at` is a byte other than ESC.
Step KeyDecoder::decodeByte(std::string_view in, std::size_t at, bool forced) const {
    const auto byte = static_cast<uint8_t>(in[at]);
    if (byte >= 0x80) {
        return options_.localCharacters ? decodeLocalCharacter(in, at, forced)
                                        : decodeUtf8(in, at, forced);
    }
    if (byte == 0x7F) return pressed(1, Key::Backspace);
    if (byte == 0x08 && options_.backspaceIsCtrlH) return pressed(1, Key::Backspace);
    if (byte < 0x20) return pressed(1, controlBytes[byte].key, controlBytes[byte].modifiers);
    const auto typedKey = pc::keyForAscii(static_cast<char>(byte));
    if (!typedKey) return dropped(1);
    return pressed(1, typedKey->key, Modifiers{.shift = typedKey->shift});
}

// Pre: `at` is a byte of 80h or above, and the input is in a set other than UTF-8.
Step KeyDecoder::decodeLocalCharacter(std::string_view in, std::size_t at, bool forced) const {
    const std::string_view rest = in.substr(at);
    const CharacterBytes* best = nullptr;
    bool couldGrow = false;
    for (const CharacterBytes& character : *options_.localCharacters) {
        if (rest.starts_with(character.bytes)) {
            if (best == nullptr || character.bytes.size() > best->bytes.size()) best = &character;
        } else if (std::string_view(character.bytes).starts_with(rest)) {
            couldGrow = true;
        }
    }
    if (couldGrow && !forced) return incomplete();
    if (best == nullptr) return dropped(1);
    return typed(best->bytes.size(), best->code);
}

// Pre: `at` is a byte of 80h or above.
Step KeyDecoder::decodeUtf8(std::string_view in, std::size_t at, bool forced) const {
    const pc::Utf8Character character = pc::decodeUtf8(in.substr(at));
    if (!character.complete) return forced ? dropped(character.length) : incomplete();
    // A malformed part goes; the byte that broke it may begin something valid.
    if (!character.codePoint) return dropped(character.length);
    // Codes below 80h are the PC's glyphs for control codes and ASCII: typed,
    // they would act as Enter, Esc or Backspace, so only 80h-FFh are taken.
    const auto code = pc::unicodeToCp437(*character.codePoint);
    if (!code || *code < 0x80) return dropped(character.length);
    return typed(character.length, *code);
}

}  // namespace terminal
