#pragma once
// The escape sequences every terminal of a family sends for its keys (CSI
// and SS3 forms, the keyboard protocol's) and the answers to our queries:
// their tables, and what one whole sequence stands for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "terminal/KeyStep.h"

namespace terminal::keystep {

inline bool isParameterByte(uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
inline bool isIntermediateByte(uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
inline bool isFinalByte(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// One whole sequence after its introducer (CSI or SS3), without intermediates.
struct Sequence {
    char marker = 0;              // a private marker ('<' '=' '>' '?') before the parameters
    std::string_view parameters;  // the parameter bytes after the marker
    char final = 0;
    std::size_t length = 0;  // counted from the ESC
};

std::variant<Sequence, Step> scanSequence(std::string_view in, std::size_t start, std::size_t at,
                                          bool forced, bool dollarEnds);

// The key (or answer) of a whole CSI sequence, of a whole SS3 sequence.
Step csiStep(const Sequence& sequence);
Step ss3Step(const Sequence& sequence);
// The Linux console's F1-F5, "\x1B[[A" to "\x1B[[E", begun at `start`.
Step linuxFunctionKey(std::string_view in, std::size_t start, bool forced);

// Control strings: OSC (ESC ]), DCS (ESC P), SOS (ESC X), PM (ESC ^) and
// APC (ESC _), each ended by BEL or ST (ESC \\).
inline bool isControlStringIntroducer(char c) {
    return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}
// What follows a control string's introducer, begun at `start`.
struct ControlString {
    enum class Kind {
        unfinished,  // no terminator yet: it may still end
        ended,       // a whole string, its terminator included
        overlong,    // past KeyDecoder::maxString without a terminator
        none,        // a byte no string holds: the introducer was typed
    };
    Kind kind;
    std::size_t length = 0;  // from the ESC: the whole string, or the bytes seen so far
};
ControlString scanControlString(std::string_view in, std::size_t start);
// A byte inside a control string: printable ASCII or past ASCII (UTF-8 text).
inline bool isStringByte(uint8_t b) {
    return (b >= 0x20 && b < 0x7F) || b >= 0x80;
}

// The modifier parameter of the xterm forms (1 + Shift 1 + Alt 2 + Ctrl 4 ...);
// none where it names a modifier the PC lacks.
std::optional<pc::Modifiers> modifiersFromParameter(int parameter);

}  // namespace terminal::keystep
