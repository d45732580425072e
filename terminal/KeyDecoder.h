#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/BiosKey.h"
#include "pc/KeyTable.h"

namespace terminal {

// Turns the bytes a terminal sends into PC keys (scan code, character code,
// held modifiers). It never sleeps: when the bytes so far are only the start
// of a sequence it answers "not yet", and the caller forces a decision once
// the Esc timeout has passed without more bytes.
class KeyDecoder {
  public:
    // One key string of the terminal's own, and the key it stands for.
    struct KeyString {
        std::string bytes;
        pc::Key key;
        pc::Modifiers modifiers;
    };

    struct Options {
        // The terminal's Backspace sends ^H (vt100, vt220) rather than ^?.
        bool backspaceIsCtrlH = false;
        // Strings from the terminal's terminfo entry, tried before the forms
        // every terminal shares, so that where an entry differs it wins.
        std::vector<KeyString> keyStrings;
    };

    // Longest escape sequence kept; a longer one is dropped whole.
    static constexpr std::size_t maxSequence = 32;

    KeyDecoder() : KeyDecoder(Options{}) {}
    explicit KeyDecoder(Options options);
    // Options from the terminfo entry of the named terminal (kbs, key strings).
    // Defaults for a null or unknown name.
    static Options optionsForTerminal(const char* terminalName);

    void feed(std::string_view bytes);
    // The next complete key, if there is one. Bytes that form no key are dropped.
    std::optional<pc::BiosKey> next();
    // True while the buffered bytes are an unfinished sequence (a lone ESC included).
    bool waiting() const;
    // Decides on an unfinished sequence after the timeout: a lone ESC is the
    // Esc key, ESC with a character is Alt with that key, a cut-off sequence
    // is dropped. Returns the next key, as next() would; afterwards waiting()
    // is false.
    std::optional<pc::BiosKey> force();
    // Drops everything buffered.
    void clear();

    // What decoding at one place in the input gives (internal to the parser).
    struct Step;

  private:
    void decode(bool forced);
    Step decodeAt(std::string_view in, std::size_t at, bool forced) const;
    Step decodeEscape(std::string_view in, std::size_t at, bool forced) const;
    Step decodeCsi(std::string_view in, std::size_t start, std::size_t at, bool forced) const;
    Step decodeLinuxFunctionKey(std::string_view in, std::size_t at, bool forced) const;
    Step decodeSs3(std::string_view in, std::size_t start, std::size_t at, bool forced) const;
    Step decodeByte(std::string_view in, std::size_t at, bool forced) const;
    Step decodeUtf8(std::string_view in, std::size_t at, bool forced) const;
    std::optional<Step> matchKeyString(std::string_view in, std::size_t at, bool forced) const;

    Options options_;
    std::string buffer_;
    std::deque<pc::BiosKey> ready_;
    // Inside an over-long sequence: its remaining bytes are dropped up to its final byte.
    bool skipping_ = false;
};

}  // namespace terminal
