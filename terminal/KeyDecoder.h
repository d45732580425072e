#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "pc/BiosKey.h"

namespace terminal {

// Turns the bytes a terminal sends into PC keys (scan code, character code,
// held modifiers). It never sleeps: when the bytes so far are only the start
// of a sequence it answers "not yet", and the caller forces a decision once
// the Esc timeout has passed without more bytes.
class KeyDecoder {
public:
    struct Options {
        // The terminal's Backspace sends ^H (vt100, vt220) rather than ^?.
        bool backspaceIsCtrlH = false;
    };

    KeyDecoder() : KeyDecoder(Options{}) {}
    explicit KeyDecoder(Options options);
    // Options from the terminfo entry of the named terminal (kbs, ...).
    static Options optionsForTerminal(const char* terminalName);

    void feed(std::string_view bytes);
    // The next complete key, if there is one. Bytes that form no key are dropped.
    std::optional<pc::BiosKey> next();
    // True while the buffered bytes are an unfinished sequence (a lone ESC included).
    bool waiting() const;
    // Decides on an unfinished sequence after the timeout: a lone ESC is the
    // Esc key, ESC with a character is Alt with that key.
    std::optional<pc::BiosKey> force();
    // Drops everything buffered.
    void clear();

private:
    Options options_;
    std::string buffer_;
};

}  // namespace terminal
