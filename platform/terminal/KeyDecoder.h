#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/BiosKey.h"
#include "pc/KeyTable.h"
#include "pc/TypedKey.h"
#include "terminal/PrefixTrie.h"
#include "terminal/Terminfo.h"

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

    // A CP437 character (80h-FFh) and the bytes that type it in the input's set.
    struct CharacterBytes {
        std::string bytes;
        uint8_t code;
    };

    struct Options {
        // The terminal's Backspace sends ^H (vt100, vt220) rather than ^?.
        bool backspaceIsCtrlH = false;
        // Strings from the terminal's terminfo entry, tried before the forms
        // every terminal shares, so that where an entry differs it wins.
        std::vector<KeyString> keyStrings;
        // Characters past ASCII arrive as UTF-8, or where this is set in
        // another character set, of which these are the ones CP437 has
        // (none: ASCII only).
        std::optional<std::vector<CharacterBytes>> localCharacters;
        // Or, where this is set instead, the name of that set: its characters
        // are worked out when the first bytes come, not before the first frame.
        std::optional<std::string> localCodeset;
    };

    // What the terminal said to keyboardProtocolQuery: nothing yet, that it
    // lacks the protocol, that it has it, and (once keys have come in the
    // protocol's forms) that it sends them so, Esc whole.
    enum class KeyboardProtocol { unknown, unsupported, supported, inUse };

    // Asks for the terminal's keyboard protocol flags, then for its device
    // attributes: every terminal answers the second, so one that ignores the
    // first is known by its answering only the second.
    static constexpr std::string_view keyboardProtocolQuery = "\x1B[?u\x1B[c";
    // Push and pop "disambiguate escape codes": Esc, and keys with Ctrl or
    // Alt, then come as `CSI code;modifiers u`. The terminal keeps a stack of
    // these per screen; the push first pops what is left on it (ours from
    // before a SIGSTOP, or a stale one), so the stack never grows.
    static constexpr std::string_view keyboardProtocolOn = "\x1B[<u\x1B[>1u";
    static constexpr std::string_view keyboardProtocolOff = "\x1B[<u";

    // Longest escape sequence kept; a longer one is dropped whole.
    static constexpr std::size_t maxSequence = 32;
    // Longest control string (OSC, DCS, APC, PM, SOS: the answers terminals
    // give to other programs' queries) kept; a longer one is dropped to its end.
    static constexpr std::size_t maxString = 512;

    KeyDecoder() : KeyDecoder(Options{}) {}
    explicit KeyDecoder(Options options);

    // The terminfo capabilities optionsFor reads.
    static std::span<const std::string_view> terminfoCapabilities();
    // Options from a terminfo entry (kbs, key strings); defaults without one.
    static Options optionsFor(const std::optional<Terminfo>& entry);
    static Options optionsForTerminal(const char* terminalName) {
        return optionsFor(Terminfo::load(terminalName, terminfoCapabilities()));
    }
    // The characters typed in the named character set (as nl_langinfo(CODESET)
    // names it), for Options::localCharacters; none for UTF-8, which the
    // decoder reads itself.
    static std::optional<std::vector<CharacterBytes>> charactersIn(std::string_view codeset);

    void feed(std::string_view bytes);
    // The key of input that is one typed character alone (a printable ASCII
    // byte, with nothing held over and no key waiting), as feed() and next()
    // would give it, so that the usual key skips both; none otherwise, and
    // the bytes are to be fed.
    std::optional<pc::BiosKey> typedAlone(std::string_view bytes) const {
        if (bytes.size() != 1 || waiting() || !ready_.empty()) return std::nullopt;
        const auto byte = static_cast<uint8_t>(bytes[0]);
        if (byte < 0x20 || byte >= 0x7F) return std::nullopt;
        return typedKeys_[byte];
    }
    // The next complete key, if there is one. Bytes that form no key are dropped.
    std::optional<pc::BiosKey> next() {
        if (readyTaken_ == ready_.size()) return std::nullopt;
        const pc::BiosKey key = ready_[readyTaken_++];
        if (readyTaken_ == ready_.size()) {
            ready_.clear();
            readyTaken_ = 0;
        }
        return key;
    }
    // True while the buffered bytes are an unfinished sequence (a lone ESC included).
    bool waiting() const { return !buffer_.empty() || skipping_ != Skip::none; }
    // Decides on an unfinished sequence after the timeout: a lone ESC is the
    // Esc key, ESC with a character is Alt with that key, a cut-off sequence
    // is dropped. Returns the next key, as next() would; afterwards waiting()
    // is false. Once the keyboard protocol is in use, Esc comes whole, and
    // a lone ESC is only a cut-off sequence.
    std::optional<pc::BiosKey> force();
    // Drops everything buffered (what the terminal has answered stays known).
    void clear();

    // Taken from the terminal's answers, which never come out as keys.
    KeyboardProtocol keyboardProtocol() const { return protocol_; }

    // What decoding at one place in the input gives (internal to the parser).
    struct Step;

  private:
    void decode(bool forced);
    std::size_t decodeBytes(std::string_view in, bool forced);
    std::size_t takeTypedText(std::string_view in, std::size_t at);
    Step decodeAt(std::string_view in, std::size_t at, bool forced) const;
    Step decodeEscape(std::string_view in, std::size_t at, bool forced) const;
    Step decodeCsi(std::string_view in, std::size_t start, std::size_t at, bool forced) const;
    Step decodeSs3(std::string_view in, std::size_t start, std::size_t at, bool forced) const;
    Step decodeControlString(std::string_view in, std::size_t start, bool forced) const;
    Step decodeByte(std::string_view in, std::size_t at, bool forced) const;
    Step decodeUtf8(std::string_view in, std::size_t at, bool forced) const;
    std::optional<Step> matchOwnString(std::string_view in, std::size_t at, bool forced) const;
    // What an escape prefix that nothing completed stands for after the timeout.
    Step unfinishedPrefix(Step legacyMeaning) const;

    Options options_;
    // The keys typed text stands for, looked up once.
    const pc::AsciiKeys& typedKeys_ = pc::typedAsciiKeys();
    // The terminal's key strings and the input set's characters, found in one
    // walk; built with the first bytes, so that the first frame need not wait.
    std::optional<PrefixTrie> ownStrings_;
    std::string buffer_;
    // Decoded keys not yet taken: those from readyTaken_ on.
    std::vector<pc::BiosKey> ready_;
    std::size_t readyTaken_ = 0;
    std::size_t skipOverlong(std::string_view in, std::size_t at, bool forced);

    // Inside an over-long sequence or string: its remaining bytes are dropped
    // up to its final byte, or its terminator.
    enum class Skip { none, sequence, string };
    Skip skipping_ = Skip::none;
    KeyboardProtocol protocol_ = KeyboardProtocol::unknown;

    // The last read that made one key alone, decoded from the start, and its
    // key: a key held down sends the same bytes read after read, and their
    // meaning rests on nothing but the keyboard protocol's state.
    struct Repeat {
        std::array<char, 8> bytes{};
        uint8_t length = 0;
        pc::BiosKey key{};
        KeyboardProtocol protocol = KeyboardProtocol::unknown;
    };
    Repeat repeat_;
    bool repeatsLast(std::string_view bytes) const;
};

}  // namespace terminal
