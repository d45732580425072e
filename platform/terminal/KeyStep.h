#pragma once
// What the key decoder makes of the bytes at one place in its input, and the
// helpers that build such a step. Shared by the decoder's files only.
#include <cstddef>
#include <cstdint>

#include "pc/KeyTable.h"
#include "terminal/KeyDecoder.h"

namespace terminal {

struct KeyDecoder::Step {
    enum class Kind {
        incomplete,      // only the start of something: wait for more bytes
        key,             // a key with modifiers, coded through the BIOS tables
        character,       // a CP437 character typed without a key of its own
        drop,            // bytes that make no key
        overlong,        // a sequence past the length limit: drop it to its end
        overlongString,  // a control string past its limit: drop it to its terminator
        answer,          // the terminal's answer to a query: no key either
    };
    // What the terminal answered.
    enum class Answer { keyboardFlags, deviceAttributes };
    Kind kind = Kind::drop;
    std::size_t length = 0;  // bytes taken, counted from where the step began
    pc::Key key = pc::Key::Esc;
    pc::Modifiers modifiers{};
    uint8_t character = 0;
    Answer answer = Answer::deviceAttributes;
    bool protocolForm = false;  // a key in the keyboard protocol's own form
};

namespace keystep {

using Step = KeyDecoder::Step;
using Kind = Step::Kind;
using Answer = Step::Answer;

constexpr char esc = '\x1B';
constexpr char bel = '\a';
constexpr pc::Modifiers noModifiers{};
constexpr pc::Modifiers shiftHeld{.shift = true};
constexpr pc::Modifiers ctrlHeld{.ctrl = true};
constexpr pc::Modifiers altHeld{.alt = true};

constexpr pc::Modifiers operator|(pc::Modifiers a, pc::Modifiers b) {
    return pc::Modifiers{a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt};
}

inline Step incomplete() {
    return Step{.kind = Kind::incomplete};
}
inline Step dropped(std::size_t length) {
    return Step{.kind = Kind::drop, .length = length};
}
inline Step overlong(std::size_t length) {
    return Step{.kind = Kind::overlong, .length = length};
}
inline Step overlongString(std::size_t length) {
    return Step{.kind = Kind::overlongString, .length = length};
}
inline Step pressed(std::size_t length, pc::Key key, pc::Modifiers modifiers = {}) {
    return Step{.kind = Kind::key, .length = length, .key = key, .modifiers = modifiers};
}
inline Step typed(std::size_t length, uint8_t character) {
    return Step{.kind = Kind::character, .length = length, .character = character};
}
inline Step answered(std::size_t length, Answer answer) {
    return Step{.kind = Kind::answer, .length = length, .answer = answer};
}

}  // namespace keystep

}  // namespace terminal
