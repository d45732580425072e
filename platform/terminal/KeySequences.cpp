#include "terminal/KeySequences.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "pc/TypedKey.h"

namespace terminal::keystep {

using pc::Key;
using pc::Modifiers;

namespace {

bool isPrivateMarker(uint8_t b) {
    return b >= 0x3C && b <= 0x3F;
}

}  // namespace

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

namespace {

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

}  // namespace

// The modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4, and 8 (xterm's Meta,
// the keyboard protocol's Super) and the protocol's Meta 32 taken as Alt.
// Caps Lock 64 and Num Lock 128 leave the key as it is; Hyper 16 the PC lacks.
std::optional<Modifiers> modifiersFromParameter(int parameter) {
    if (parameter <= 1) return noModifiers;
    const int bits = (parameter - 1) & ~(64 | 128);
    if (bits > 63 || (bits & 16) != 0) return std::nullopt;
    return Modifiers{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 42) != 0};
}

namespace {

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
    const auto character = code >= 0x80 ? pc::typedCode(static_cast<char32_t>(code)) : std::nullopt;
    if (!character || modifiers->ctrl || modifiers->alt) {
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

}  // namespace

// Pre: "\x1B[[" began at `start`.
Step linuxFunctionKey(std::string_view in, std::size_t start, bool forced) {
    static constexpr std::array<Key, 5> keys{Key::F1, Key::F2, Key::F3, Key::F4, Key::F5};
    const std::size_t at = start + 3;
    if (at == in.size()) return forced ? dropped(3) : incomplete();
    const char final = in[at];
    if (final >= 'A' && final <= 'E')
        return pressed(4, keys[static_cast<std::size_t>(final - 'A')]);
    return dropped(isFinalByte(static_cast<uint8_t>(final)) ? 4 : 3);
}

ControlString scanControlString(std::string_view in, std::size_t start) {
    using Kind = ControlString::Kind;
    for (std::size_t i = start + 2; i < in.size(); ++i) {
        if (i - start >= KeyDecoder::maxString) return {Kind::overlong, i - start};
        const auto byte = static_cast<uint8_t>(in[i]);
        if (byte == bel) return {Kind::ended, i + 1 - start};
        if (byte == esc) {
            if (i + 1 == in.size()) return {Kind::unfinished, i - start};
            if (in[i + 1] == '\\') return {Kind::ended, i + 2 - start};
            return {Kind::none};
        }
        if (!isStringByte(byte)) return {Kind::none};
    }
    return {Kind::unfinished, in.size() - start};
}

Step csiStep(const Sequence& sequence) {
    if (sequence.marker != 0) return csiAnswer(sequence);
    const auto parameters = parseParameters(sequence.parameters);
    const CsiHandler handler = csiHandlers[static_cast<uint8_t>(sequence.final)];
    if (!parameters || handler == nullptr) return dropped(sequence.length);
    return handler(sequence, *parameters);
}

Step ss3Step(const Sequence& sequence) {
    const auto parameters = parseParameters(sequence.parameters);
    if (sequence.marker != 0 || !parameters) return dropped(sequence.length);
    return pressOrDrop(sequence, ss3Key(*parameters, sequence.final));
}

}  // namespace terminal::keystep
