// Any bytes a terminal may send, cut into reads in any way, decode to the
// same keys as when they arrive in one read, and every key decoded is one the
// PC's keyboard service can store.
//
// Input: one byte choosing the decoder's options, one seeding the cuts, then
// the terminal's bytes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "pc/BiosKey.h"
#include "pc/KeyTable.h"
#include "terminal/KeyDecoder.h"

namespace {

using terminal::KeyDecoder;

// The shared forms alone, ^H as Backspace, and the key strings of terminals
// whose entries differ from the shared forms.
std::vector<KeyDecoder::Options> keyStrings() {
    std::vector<KeyDecoder::Options> list(2);
    list[1].backspaceIsCtrlH = true;
    for (const char* name :
         {"xterm-256color", "linux", "rxvt-unicode", "vt220", "putty", "screen", "konsole"}) {
        list.push_back(KeyDecoder::optionsForTerminal(name));
    }
    return list;
}

// Each of those with typed input in UTF-8 (which the decoder reads itself),
// in a set of one byte a character, in one of one to four bytes a character
// (where a character may still grow), and in ASCII alone.
const std::vector<KeyDecoder::Options>& optionSets() {
    static const std::vector<KeyDecoder::Options> sets = [] {
        std::vector<KeyDecoder::Options> list;
        for (std::string_view codeset : {"UTF-8", "ISO-8859-1", "GB18030", "ANSI_X3.4-1968"}) {
            for (KeyDecoder::Options options : keyStrings()) {
                options.localCharacters = KeyDecoder::charactersIn(codeset);
                const bool utf8 = codeset == "UTF-8";
                const bool ascii = codeset == "ANSI_X3.4-1968";
                fuzz::require(
                    utf8 ? !options.localCharacters
                         : options.localCharacters && options.localCharacters->empty() == ascii,
                    "every set but UTF-8 has a table, with characters past ASCII");
                list.push_back(std::move(options));
            }
        }
        return list;
    }();
    return sets;
}

uint32_t codeOf(pc::BiosKey key) {
    return static_cast<uint32_t>(key.held) << 16 | key.word();
}

// Every code the BIOS tables give for a key with any modifiers, and the
// characters 80h-FFh typed by their code alone.
const std::set<uint32_t>& pcCodes() {
    static const std::set<uint32_t> codes = [] {
        std::set<uint32_t> all;
        for (int key = 0; key <= static_cast<int>(pc::Key::KeypadSlash); ++key) {
            for (int bits = 0; bits < 8; ++bits) {
                const pc::Modifiers modifiers{
                    .shift = (bits & 1) != 0, .ctrl = (bits & 2) != 0, .alt = (bits & 4) != 0};
                if (auto code = pc::pcKey(static_cast<pc::Key>(key), modifiers))
                    all.insert(codeOf(*code));
            }
        }
        for (int character = 0x80; character <= 0xFF; ++character)
            all.insert(codeOf(pc::BiosKey{0, static_cast<uint8_t>(character), 0}));
        return all;
    }();
    return codes;
}

// Feeds the bytes in reads of the given lengths (the last one takes the
// rest), then forces what is left as the Esc timeout would.
std::vector<pc::BiosKey> decode(const KeyDecoder::Options& options, std::string_view bytes,
                                auto nextLength) {
    KeyDecoder decoder(options);
    std::vector<pc::BiosKey> keys;
    while (!bytes.empty()) {
        const std::string_view read = bytes.substr(0, nextLength());
        bytes.remove_prefix(read.size());
        decoder.feed(read);
        while (auto key = decoder.next()) keys.push_back(*key);
    }
    if (auto key = decoder.force()) keys.push_back(*key);
    while (auto key = decoder.next()) keys.push_back(*key);
    fuzz::require(!decoder.waiting(), "nothing is left waiting after a forced decision");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto& sets = optionSets();
    const KeyDecoder::Options& options = sets[input.byte() % sets.size()];
    uint32_t cut = input.byte();
    const std::string_view bytes = input.rest();

    const auto whole = decode(options, bytes, [] { return std::string_view::npos; });
    for (const pc::BiosKey& key : whole)
        fuzz::require(pcCodes().contains(codeOf(key)), "every key is in the PC's code table");

    const auto oneByOne = decode(options, bytes, [] { return std::size_t{1}; });
    fuzz::require(oneByOne == whole, "byte by byte gives the keys of one read");

    // Reads of 1 to 40 bytes, so that cuts fall inside the longest sequences too.
    const auto cutUp = decode(options, bytes, [&cut] {
        cut = cut * 1103515245u + 12345u;
        return std::size_t{1} + (cut >> 16) % (KeyDecoder::maxSequence + 8);
    });
    fuzz::require(cutUp == whole, "reads of any length give the keys of one read");
    return 0;
}
