#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Escaped.h"
#include "pc/BiosKey.h"
#include "pc/KeyTable.h"
#include "terminal/KeyDecoder.h"

namespace {

using pc::Key;
using terminal::KeyDecoder;

using testing_support::escaped;

std::string words(const std::vector<pc::BiosKey>& keys) {
    std::string out;
    for (const pc::BiosKey& key : keys) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", key.word());
        out += hex;
    }
    return out.empty() ? "(none)" : out;
}

std::string words(const std::vector<uint16_t>& values) {
    std::vector<pc::BiosKey> keys;
    for (uint16_t value : values) keys.push_back(pc::BiosKey::fromWord(value));
    return words(keys);
}

void drain(KeyDecoder& decoder, std::vector<pc::BiosKey>& keys) {
    while (auto key = decoder.next()) keys.push_back(*key);
}

// Keys from bytes fed in pieces of `chunk`; the Esc timeout is taken to pass
// only at the end, and only if `timeout` says so.
std::vector<pc::BiosKey> decodeInChunks(KeyDecoder& decoder, std::string_view bytes,
                                        std::size_t chunk, bool timeout) {
    std::vector<pc::BiosKey> keys;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        decoder.feed(bytes.substr(at, chunk));
        drain(decoder, keys);
    }
    if (timeout && decoder.waiting()) {
        if (auto key = decoder.force()) keys.push_back(*key);
        drain(decoder, keys);
    }
    return keys;
}

struct Case {
    std::string input;
    std::vector<uint16_t> expected;  // BIOS words, in order
    // The input ends in something only the Esc timeout decides.
    bool needsTimeout = false;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << escaped(c.input) << '"';
}

// Decodes the case's input whole, byte by byte, and in two reads split at
// every byte, with a decoder made from `options` that has first been fed
// `before` (answers that make no keys).
void expectDecodes(const Case& c, const KeyDecoder::Options& options = {},
                   std::string_view before = {}) {
    for (std::size_t split = 1; split < c.input.size(); ++split) {
        KeyDecoder decoder(options);
        decoder.feed(before);
        std::vector<pc::BiosKey> all;
        decoder.feed(std::string_view(c.input).substr(0, split));
        drain(decoder, all);
        decoder.feed(std::string_view(c.input).substr(split));
        drain(decoder, all);
        EXPECT_EQ(decoder.waiting(), c.needsTimeout) << "input " << escaped(c.input);
        if (auto key = decoder.force()) all.push_back(*key);
        drain(decoder, all);
        EXPECT_EQ(words(all), words(c.expected))
            << "input " << escaped(c.input) << " split after " << split << " byte(s)";
    }
    for (std::size_t chunk : {c.input.size(), std::size_t{1}}) {
        KeyDecoder decoder(options);
        decoder.feed(before);
        EXPECT_FALSE(decoder.next().has_value()) << escaped(before);
        const auto keys = decodeInChunks(decoder, c.input, chunk == 0 ? 1 : chunk, false);
        std::vector<pc::BiosKey> all = keys;
        if (c.needsTimeout) {
            EXPECT_TRUE(decoder.waiting()) << "input " << escaped(c.input);
            if (auto key = decoder.force()) all.push_back(*key);
            drain(decoder, all);
        }
        EXPECT_FALSE(decoder.waiting()) << "input " << escaped(c.input);
        EXPECT_EQ(words(all), words(c.expected))
            << "input " << escaped(c.input) << " fed " << chunk << " byte(s) at a time";
    }
    // Read again and again, as a key held down sends it.
    KeyDecoder decoder(options);
    decoder.feed(before);
    for (int read = 0; read < 3; ++read) {
        std::vector<pc::BiosKey> all = decodeInChunks(decoder, c.input, c.input.size(), true);
        EXPECT_EQ(words(all), words(c.expected))
            << "input " << escaped(c.input) << " read " << read + 1 << " time(s)";
    }
}

class KeyDecoderForms : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderForms, DecodesWholeAndByteByByte) {
    expectDecodes(GetParam());
}

// clang-format off
const Case printableAndControl[] = {
    {"a", {0x1E61}}, {"A", {0x1E41}}, {"z", {0x2C7A}}, {"1", {0x0231}}, {"!", {0x0221}},
    {"@", {0x0340}}, {"^", {0x075E}}, {" ", {0x3920}}, {"~", {0x297E}}, {"`", {0x2960}},
    {"\\", {0x2B5C}}, {"|", {0x2B7C}}, {"{", {0x1A7B}}, {"?", {0x353F}}, {"\"", {0x2822}},
    {"+", {0x0D2B}}, {"_", {0x0C5F}},
    {"\x01", {0x1E01}}, {"\x03", {0x2E03}}, {"\x1A", {0x2C1A}}, {"\x11", {0x1011}},
    {"\t", {0x0F09}}, {"\r", {0x1C0D}}, {"\n", {0x240A}},
    {"\x08", {0x2308}},  // Ctrl-H where the terminal's Backspace sends ^?
    {"\x7F", {0x0E08}},
    {std::string("\0", 1), {0x0300}},
    {"\x1C", {0x2B1C}}, {"\x1D", {0x1B1D}}, {"\x1E", {0x071E}}, {"\x1F", {0x0C1F}},
    {"ab\r", {0x1E61, 0x3062, 0x1C0D}},
};

const Case altPrefix[] = {
    {"\x1Bx", {0x2D00}}, {"\x1B" "1", {0x7800}}, {"\x1B-", {0x8200}},
    {"\x1BX", {0x2D00}, true},        // also the start of a control string: waits to see
    {"\x1B=", {0x8300}}, {"\x1B ", {0x3920}}, {"\x1B\x7F", {0x0E00}}, {"\x1B\x03", {0x2E00}},
    {"\x1B" "b", {0x3000}},            // Apple's Alt-Left
    {"\x1B\r", {}},                    // the PC has no Alt-Enter
    {"\x1B\x1B[D", {0x9B00}},          // iTerm2's Alt-Left
    {"\x1B\x1B[1;5D", {0x9B00}},       // Alt over Ctrl
    {"\x1B\x1BOA", {0x9800}},
    {"\x1B\x1B[[A", {0x6800}},
    {"\x1B\x1Bx", {0x0100, 0x2D78}},   // Alt-Esc, then x
    {"\x1B", {0x011B}, true},
    {"\x1B\x1B", {0x0100}, true},
    {"\x1B[", {0x1A00}, true},         // Alt-[ when nothing follows
    {"\x1BO", {0x1800}, true},         // Alt-O
    {"\x1B[\r", {0x1A00, 0x1C0D}},
    {"a\x1B", {0x1E61, 0x011B}, true},
};

const Case cursorKeys[] = {
    {"\x1B[H", {0x47E0}}, {"\x1BOH", {0x47E0}}, {"\x1B[1~", {0x47E0}}, {"\x1B[7~", {0x47E0}},
    {"\x1B[F", {0x4FE0}}, {"\x1BOF", {0x4FE0}}, {"\x1B[4~", {0x4FE0}}, {"\x1B[8~", {0x4FE0}},
    {"\x1B[A", {0x48E0}}, {"\x1B[B", {0x50E0}}, {"\x1B[C", {0x4DE0}}, {"\x1B[D", {0x4BE0}},
    {"\x1BOA", {0x48E0}}, {"\x1BOB", {0x50E0}}, {"\x1BOC", {0x4DE0}}, {"\x1BOD", {0x4BE0}},
    {"\x1B[1;5A", {0x8DE0}}, {"\x1B[1;5B", {0x91E0}}, {"\x1B[1;5C", {0x74E0}},
    {"\x1B[1;5D", {0x73E0}},
    {"\x1BOa", {0x8DE0}}, {"\x1BOb", {0x91E0}}, {"\x1BOc", {0x74E0}}, {"\x1BOd", {0x73E0}},
    {"\x1B[1;2A", {0x48E0}}, {"\x1B[1;2D", {0x4BE0}}, {"\x1B[a", {0x48E0}}, {"\x1B[d", {0x4BE0}},
    {"\x1B[1;5H", {0x77E0}}, {"\x1B[1;5F", {0x75E0}}, {"\x1B[7^", {0x77E0}}, {"\x1B[8^", {0x75E0}},
    {"\x1B[1;3D", {0x9B00}}, {"\x1B[1;9D", {0x9B00}}, {"\x1B[1;3H", {0x9700}},
    {"\x1B[1;7F", {0x9F00}},
    {"\x1B[2~", {0x52E0}}, {"\x1B[3~", {0x53E0}}, {"\x1B[5~", {0x49E0}}, {"\x1B[6~", {0x51E0}},
    {"\x1B[2;5~", {0x92E0}}, {"\x1B[3;5~", {0x93E0}}, {"\x1B[5;5~", {0x84E0}},
    {"\x1B[6;5~", {0x76E0}}, {"\x1B[3;3~", {0xA300}}, {"\x1B[2;2~", {0x52E0}},
    {"\x1B[3^", {0x93E0}}, {"\x1B[3$", {0x53E0}}, {"\x1B[3@", {0x93E0}}, {"\x1B[6^", {0x76E0}},
    {"\x1B[Z", {0x0F00}}, {"\x1B\t", {0x0F00}},
};

const Case functionKeys[] = {
    {"\x1BOP", {0x3B00}}, {"\x1BOQ", {0x3C00}}, {"\x1BOR", {0x3D00}}, {"\x1BOS", {0x3E00}},
    {"\x1B[11~", {0x3B00}}, {"\x1B[12~", {0x3C00}}, {"\x1B[13~", {0x3D00}},
    {"\x1B[14~", {0x3E00}},
    {"\x1B[[A", {0x3B00}}, {"\x1B[[B", {0x3C00}}, {"\x1B[[C", {0x3D00}}, {"\x1B[[D", {0x3E00}},
    {"\x1B[[E", {0x3F00}},
    {"\x1B[1;2P", {0x5400}}, {"\x1B[1;5Q", {0x5F00}}, {"\x1B[1;3S", {0x6B00}},
    {"\x1B[1;6P", {0x5E00}},          // Ctrl-Shift: the Ctrl column
    {"\x1B[1;5R", {0x6000}},          // Ctrl-F3, not a cursor report: we never ask for one
    {"\x1BO2P", {0x5400}}, {"\x1BO5R", {0x6000}}, {"\x1BO1;2P", {0x5400}},
    {"\x1B[15~", {0x3F00}}, {"\x1B[17~", {0x4000}}, {"\x1B[18~", {0x4100}},
    {"\x1B[19~", {0x4200}}, {"\x1B[20~", {0x4300}}, {"\x1B[21~", {0x4400}},
    {"\x1B[23~", {0x8500}}, {"\x1B[24~", {0x8600}},
    {"\x1B[15;2~", {0x5800}}, {"\x1B[21;5~", {0x6700}}, {"\x1B[24;3~", {0x8C00}},
    {"\x1B[23;2~", {0x8700}}, {"\x1B[24;5~", {0x8A00}},
    // VT220 numbering: F13-F20 are Shift-F3..Shift-F10.
    {"\x1B[25~", {0x5600}}, {"\x1B[26~", {0x5700}}, {"\x1B[28~", {0x5800}},
    {"\x1B[29~", {0x5900}}, {"\x1B[31~", {0x5A00}}, {"\x1B[32~", {0x5B00}},
    {"\x1B[33~", {0x5C00}}, {"\x1B[34~", {0x5D00}},
    {"\x1B[23$", {0x8700}}, {"\x1B[24$", {0x8800}}, {"\x1B[11^", {0x5E00}},
    {"\x1B[24^", {0x8A00}}, {"\x1B[15$", {0x5800}}, {"\x1B[25^", {0x6000}},
    {"\x1B[23@", {0x8900}},
};

const Case keypad[] = {
    {"\x1BOp", {0x5230}}, {"\x1BOq", {0x4F31}}, {"\x1BOw", {0x4737}}, {"\x1BOy", {0x4939}},
    {"\x1BOn", {0x532E}}, {"\x1BOM", {0xE00D}}, {"\x1BOk", {0x4E2B}}, {"\x1BOm", {0x4A2D}},
    {"\x1BOj", {0x372A}}, {"\x1BOo", {0xE02F}}, {"\x1BOX", {0x0D3D}}, {"\x1BOl", {0x4E2B}},
};

const Case utf8[] = {
    {"\xC3\xA9", {0x0082}},            // é
    {"\xC3\xB1", {0x00A4}},            // ñ
    {"\xC2\xA3", {0x009C}},            // £
    {"\xC3\xBC", {0x0081}},            // ü
    {"\xE2\x96\x91", {0x00B0}},        // ░
    {"\xF0\x9F\x98\x80" "a", {0x1E61}},  // an emoji: not in CP437
    {"\xE2\x82\xAC" "a", {0x1E61}},    // €
    {"\xE2\x98\xBA" "a", {0x1E61}},    // ☺ is CP437 01h, a control code: not typed
    {"\xC3" "a", {0x1E61}},            // cut off by a valid byte, which is kept
    {"\xC3(", {0x0A28}},
    {"\xE2\x82" "x", {0x2D78}},
    {"\xC3\x1B[A", {0x48E0}},
    {"\x80" "a", {0x1E61}}, {"\xFF\xFE" "b", {0x3062}},
    {"\xC0\xAF", {}},                  // overlong '/'
    {"\xED\xA0\x80", {}},              // a surrogate
    {"\xF4\x90\x80\x80", {}},          // past U+10FFFF
    {"\xC3\xA9\xC3\xA9", {0x0082, 0x0082}},
};

// Sequences that are no key vanish whole; what follows still decodes.
const Case dropped[] = {
    {"\x1B[99;99;99~q", {0x1071}},
    {"\x1B[?1;2cq", {0x1071}},         // device attributes reply
    {"\x1B[<0;10;5Mq", {0x1071}},      // mouse report
    {"\x1B[12;40Rq", {0x1071}},        // cursor position report
    {"\x1B[200~hi\x1B[201~", {0x2368, 0x1769}},
    {"\x1B[1;5:1Dq", {0x1071}}, {"\x1B[1;300Dq", {0x1071}}, {"\x1B[2Dq", {0x1071}},
    {"\x1B[Eq", {0x1071}}, {"\x1BOEq", {0x1071}}, {"\x1B[uq", {0x1071}},
    {"\x1B[27;5;9~q", {0x1071}}, {"\x1B[9999999999999~q", {0x1071}},
    {"\x1B[[Zq", {0x1071}}, {"\x1BO300Pq", {0x1071}}, {"\x1B[1 Aq", {0x1071}},
    {"\x1B[1\x1B[A", {0x48E0}},       // a sequence cut off by the next one
    {"\x1B[1\r", {0x1C0D}},
    {"\x1B[" + std::string(40, '1') + "~q", {0x1071}},
    {"\x1B[" + std::string(40, ';') + "Aq", {0x1071}},
    {"\x1BO" + std::string(40, '1') + "Pq", {0x1071}},
    {"\x1B[" + std::string(28, '1') + "~q", {0x1071}},  // long but within the limit
    {"\x1B[A\x1B[Bab", {0x48E0, 0x50E0, 0x1E61, 0x3062}},
};

// Answers to other programs' queries that come late, in control strings
// ended by BEL or ST, go whole; the introducers alone are Alt keys typed.
const Case controlStrings[] = {
    {"\x1B]11;rgb:1e1e/1e1e/1e1e\x1B\\q", {0x1071}},   // OSC, the background colour
    {"\x1B]11;rgb:1e1e/1e1e/1e1e\aq", {0x1071}},
    {"a\x1B]4;1;rgb:cdcd/0000/0000\x1B\\b", {0x1E61, 0x3062}},
    {"\x1B]52;c;aGVsbG8=\a", {}},                     // a clipboard answer
    {"\x1B]2;caf\xC3\xA9\aq", {0x1071}},               // UTF-8 inside
    {"\x1B]\aq", {0x1071}},
    {"\x1BP1$r0;1m\x1B\\q", {0x1071}},                 // DCS, a setting
    {"\x1BP1+r636f6c6f7273=323536\x1B\\q", {0x1071}},  // DCS, a capability
    {"\x1BP!|00000000\x1B\\q", {0x1071}},
    {"\x1BP\x1B\\q", {0x1071}},
    {"\x1B_Gi=1;OK\x1B\\q", {0x1071}},                 // APC
    {"\x1B^private\x1B\\q", {0x1071}},                 // PM
    {"\x1BXstring\aq", {0x1071}},                      // SOS
    {"\x1B]11;rgb:0/0/0\x1B\\\x1BP1$r0m\x1B\\\x1B[A", {0x48E0}},
    // Past the limit: dropped to the terminator all the same.
    {"\x1B]52;c;" + std::string(KeyDecoder::maxString + 100, 'A') + "\aq", {0x1071}},
    {"\x1BP" + std::string(KeyDecoder::maxString, '1') + "\x1B\\q", {0x1071}},
    {"\x1B_" + std::string(KeyDecoder::maxString * 3, 'G') + "\rq", {0x1C0D, 0x1071}},
    // Typed: the introducer alone, or followed by what no string holds.
    {"\x1B]", {0x1B00}, true}, {"\x1BP", {0x1900}, true}, {"\x1B^", {0x7D00}, true},
    {"\x1B_", {0x8200}, true},
    {"\x1B]a", {0x1B00, 0x1E61}, true},
    {"\x1B]\r", {0x1B00, 0x1C0D}},
    {"\x1BPq\x1B[A", {0x1900, 0x1071, 0x48E0}},
    {"\x1B]1\x7F", {0x1B00, 0x0231, 0x0E08}},
    {"\x1B^1\x1B", {0x7D00, 0x0231, 0x011B}, true},   // an ESC that is no ST
    {"\x1BX1\x1Bx", {0x2D00, 0x0231, 0x2D00}},
};

// The keyboard protocol's forms: `CSI code;modifiers u` with the unshifted
// code, modifiers 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Super 8, Caps Lock 64,
// Num Lock 128), and the legacy forms, whose modifiers may now carry the locks.
const Case protocolKeys[] = {
    // Esc, Enter, Tab and Backspace: plain, Shift, Alt, Ctrl.
    {"\x1B[27u", {0x011B}}, {"\x1B[27;2u", {0x011B}}, {"\x1B[27;3u", {0x0100}},
    {"\x1B[27;5u", {0x011B}}, {"\x1B[27;7u", {0x0100}},
    {"\x1B[13u", {0x1C0D}}, {"\x1B[13;2u", {0x1C0D}}, {"\x1B[13;3u", {}},
    {"\x1B[13;5u", {0x1C0A}},
    {"\x1B[9u", {0x0F09}}, {"\x1B[9;2u", {0x0F00}}, {"\x1B[9;3u", {}}, {"\x1B[9;5u", {0x9400}},
    {"\x1B[9;6u", {0x9400}},
    {"\x1B[127u", {0x0E08}}, {"\x1B[127;2u", {0x0E08}}, {"\x1B[127;3u", {0x0E00}},
    {"\x1B[127;5u", {0x0E7F}},
    // Letters, digits and punctuation with Ctrl, Alt and both, Shift added.
    {"\x1B[97;5u", {0x1E01}}, {"\x1B[97;6u", {0x1E01}}, {"\x1B[97;3u", {0x1E00}},
    {"\x1B[97;4u", {0x1E00}}, {"\x1B[97;7u", {0x1E00}}, {"\x1B[97;2u", {0x1E41}},
    {"\x1B[99;5u", {0x2E03}}, {"\x1B[120;3u", {0x2D00}},
    {"\x1B[105;5u", {0x1709}},   // Ctrl-I, not Tab
    {"\x1B[109;5u", {0x320D}},   // Ctrl-M, not Enter
    {"\x1B[91;5u", {0x1A1B}},    // Ctrl-[, not Esc
    {"\x1B[91;3u", {0x1A00}}, {"\x1B[32;5u", {0x3920}}, {"\x1B[49;3u", {0x7800}},
    {"\x1B[50;5u", {0x0300}}, {"\x1B[54;5u", {0x071E}}, {"\x1B[45;5u", {0x0C1F}},
    {"\x1B[49;5u", {}},          // the PC has no Ctrl-1
    {"\x1B[65;5u", {0x1E01}},    // an upper-case code counts as Shift
    {"\x1B[97;9u", {0x1E00}},    // Super as Alt, as xterm's Meta
    {"\x1B[97;69u", {0x1E01}}, {"\x1B[97;133u", {0x1E01}},  // Caps Lock, Num Lock
    {"\x1B[97:65;6u", {0x1E01}}, // with the shifted key reported
    {"\x1B[97;5:1u", {0x1E01}}, {"\x1B[97;5:2u", {0x1E01}},  // press, repeat
    {"\x1B[97;5:3uq", {0x1071}},  // a release is no key
    // Function and cursor keys, as the protocol sends them.
    {"\x1B[P", {0x3B00}}, {"\x1B[1;2P", {0x5400}}, {"\x1B[1;5P", {0x5E00}},
    {"\x1B[1;3P", {0x6800}}, {"\x1B[1;6Q", {0x5F00}},
    {"\x1B[13~", {0x3D00}}, {"\x1B[13;2~", {0x5600}}, {"\x1B[13;5~", {0x6000}},
    {"\x1B[13;3~", {0x6A00}}, {"\x1B[24;2~", {0x8800}}, {"\x1B[24;5~", {0x8A00}},
    {"\x1B[A", {0x48E0}}, {"\x1B[1;2A", {0x48E0}}, {"\x1B[1;3A", {0x9800}},
    {"\x1B[1;5A", {0x8DE0}}, {"\x1B[1;7A", {0x9800}}, {"\x1B[1;5D", {0x73E0}},
    {"\x1B[1;5C", {0x74E0}}, {"\x1B[1;5H", {0x77E0}}, {"\x1B[1;5F", {0x75E0}},
    {"\x1B[3;5~", {0x93E0}}, {"\x1B[2;3~", {0xA200}}, {"\x1B[5;5~", {0x84E0}},
    {"\x1B[6;3~", {0xA100}},
    {"\x1B[1;69A", {0x8DE0}}, {"\x1B[1;129B", {0x50E0}}, {"\x1B[3;197~", {0x93E0}},
    {"\x1B[1;17Aq", {0x1071}},    // Hyper: no PC key
    // The keypad's own codes; its cursor keys as what they do with NumLock off.
    {"\x1B[57399u", {0x5230}}, {"\x1B[57408u", {0x4939}}, {"\x1B[57409u", {0x532E}},
    {"\x1B[57410u", {0xE02F}}, {"\x1B[57411u", {0x372A}}, {"\x1B[57412u", {0x4A2D}},
    {"\x1B[57413u", {0x4E2B}}, {"\x1B[57414u", {0xE00D}}, {"\x1B[57414;5u", {0xE00A}},
    {"\x1B[57415u", {0x0D3D}}, {"\x1B[57417u", {0x4BE0}}, {"\x1B[57419;5u", {0x8DE0}},
    {"\x1B[57423u", {0x47E0}}, {"\x1B[57426u", {0x53E0}},
    // Characters beyond ASCII type as themselves; with Ctrl or Alt they are no key.
    {"\x1B[233u", {0x0082}}, {"\x1B[233;5uq", {0x1071}}, {"\x1B[9731uq", {0x1071}},
    // Keys the PC lacks: F13, Caps Lock, a media key.
    {"\x1B[57376uq", {0x1071}}, {"\x1B[57358uq", {0x1071}}, {"\x1B[57428uq", {0x1071}},
    {"\x1B[1114112uq", {0x1071}}, {"\x1B[97;5;97;1uq", {0x1071}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(PrintableAndControl, KeyDecoderForms,
                         testing::ValuesIn(printableAndControl));
INSTANTIATE_TEST_SUITE_P(AltPrefix, KeyDecoderForms, testing::ValuesIn(altPrefix));
INSTANTIATE_TEST_SUITE_P(CursorKeys, KeyDecoderForms, testing::ValuesIn(cursorKeys));
INSTANTIATE_TEST_SUITE_P(FunctionKeys, KeyDecoderForms, testing::ValuesIn(functionKeys));
INSTANTIATE_TEST_SUITE_P(Keypad, KeyDecoderForms, testing::ValuesIn(keypad));
INSTANTIATE_TEST_SUITE_P(Utf8, KeyDecoderForms, testing::ValuesIn(utf8));
INSTANTIATE_TEST_SUITE_P(Dropped, KeyDecoderForms, testing::ValuesIn(dropped));
INSTANTIATE_TEST_SUITE_P(ProtocolKeys, KeyDecoderForms, testing::ValuesIn(protocolKeys));
INSTANTIATE_TEST_SUITE_P(ControlStrings, KeyDecoderForms, testing::ValuesIn(controlStrings));

// Typed characters in the locale's own set: the byte forms of that set, and
// nothing past ASCII where the set is ASCII. The control and ASCII keys stay.
struct LocaleCase {
    const char* codeset;
    Case c;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.codeset << " \"" << escaped(c.c.input) << '"';
}

class KeyDecoderLocale : public testing::TestWithParam<LocaleCase> {};

// The set's characters given, or worked out by the decoder from its name.
TEST_P(KeyDecoderLocale, ReadsTheLocalesCharacterSet) {
    KeyDecoder::Options given;
    given.localCharacters = KeyDecoder::charactersIn(GetParam().codeset);
    expectDecodes(GetParam().c, given);
    KeyDecoder::Options named;
    named.localCodeset = GetParam().codeset;
    expectDecodes(GetParam().c, named);
}

// clang-format off
const LocaleCase locales[] = {
    {"ISO-8859-1", {"\xE9", {0x0082}}},           // é
    {"ISO-8859-1", {"\xFC\xF1\xA3", {0x0081, 0x00A4, 0x009C}}},  // ü ñ £
    {"ISO-8859-1", {"\xE9" "a\r\x1B[A", {0x0082, 0x1E61, 0x1C0D, 0x48E0}}},
    {"ISO-8859-1", {"\xC3\xA9", {}}},             // UTF-8 é is two Latin-1 letters CP437 lacks
    {"ISO-8859-1", {"\xA9" "a", {0x1E61}}},       // © is no CP437 character
    {"ISO-8859-1", {"\x1B\xE9" "a", {0x1E61}}},   // no Alt form of a character
    {"ISO-8859-15", {"\xA4" "a", {0x1E61}}},      // €
    {"ISO-8859-15", {"\xE9", {0x0082}}},
    {"CP1252", {"\x80\xE9", {0x0082}}},           // € then é
    {"KOI8-R", {"\x80\x81", {0x00C4, 0x00B3}}},   // box drawing: ─ │
    {"GB18030", {"\xA8\xA6", {0x0082}}},          // é in two bytes
    {"GB18030", {"\xA8\r", {0x1C0D}}},            // cut off by Enter, which is kept
    {"GB18030", {"\xA8" "a", {0x00BC}}},          // a second byte may be ASCII: ╝
    {"GB18030", {"\xA8", {}, true}},              // the timeout ends a cut-off character
    {"ANSI_X3.4-1968", {"\xE9" "a", {0x1E61}}},   // the C locale: ASCII only
    {"ANSI_X3.4-1968", {"\xC3\xA9" "b", {0x3062}}},
    {"NO-SUCH-SET", {"\xE9\xC3\xA9" "a", {0x1E61}}},  // unknown: ASCII is safe
    {"UTF-8", {"\xC3\xA9\xE9" "a", {0x0082, 0x1E61}}},
    {"utf8", {"\xE2\x94\x80", {0x00C4}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Locales, KeyDecoderLocale, testing::ValuesIn(locales));

TEST(KeyDecoder, ReportsHeldModifiers) {
    struct HeldCase {
        std::string input;
        uint8_t held;
    };
    const HeldCase cases[] = {
        {"a", 0},
        {"A", pc::shift::leftShift},
        {"\x03", pc::shift::ctrl},
        {"\x1Bx", pc::shift::alt},
        {"\x1B[1;6D", pc::shift::leftShift | pc::shift::ctrl},
        {"\x1B[1;3D", pc::shift::alt},
        {"\x1B[Z", pc::shift::leftShift},
        {"\x1B[3@", pc::shift::leftShift | pc::shift::ctrl},
        {"\xC3\xA9", 0},
        // The keyboard protocol's exact modifiers; the locks are no held keys.
        {"\x1B[97;6u", pc::shift::leftShift | pc::shift::ctrl},
        {"\x1B[97;8u", pc::shift::leftShift | pc::shift::ctrl | pc::shift::alt},
        {"\x1B[27;3u", pc::shift::alt},
        {"\x1B[13;5u", pc::shift::ctrl},
        {"\x1B[1;69A", pc::shift::ctrl},
        {"\x1B[57414;133u", pc::shift::ctrl},
    };
    for (const HeldCase& c : cases) {
        KeyDecoder decoder;
        decoder.feed(c.input);
        const auto key = decoder.next();
        ASSERT_TRUE(key.has_value()) << escaped(c.input);
        EXPECT_EQ(key->held, c.held) << escaped(c.input);
    }
}

// What the decoder is told to do, and what it must show afterwards.
struct Action {
    enum class Do { feed, force, clear };
    Do what;
    std::string bytes;  // for feed
    // The keys next() gives now; when none is set they are left unread.
    std::optional<std::vector<uint16_t>> keys;
    bool waiting;
    std::optional<KeyDecoder::KeyboardProtocol> protocol = std::nullopt;
};

Action feed(std::string bytes, std::optional<std::vector<uint16_t>> keys, bool waiting,
            std::optional<KeyDecoder::KeyboardProtocol> protocol = std::nullopt) {
    return {Action::Do::feed, std::move(bytes), std::move(keys), waiting, protocol};
}
Action force(std::vector<uint16_t> keys) {
    return {Action::Do::force, "", std::move(keys), false};
}
Action clear() {
    return {Action::Do::clear, "", std::vector<uint16_t>{}, false};
}

struct Script {
    const char* name;
    std::vector<Action> actions;
};

void PrintTo(const Script& script, std::ostream* os) {
    *os << script.name;
}

class KeyDecoderScripts : public testing::TestWithParam<Script> {};

TEST_P(KeyDecoderScripts, FollowsTheScript) {
    KeyDecoder decoder;
    int step = 0;
    for (const Action& action : GetParam().actions) {
        SCOPED_TRACE("action " + std::to_string(++step) + " " + escaped(action.bytes));
        std::vector<pc::BiosKey> keys;
        switch (action.what) {
            case Action::Do::feed:
                decoder.feed(action.bytes);
                break;
            case Action::Do::force:
                if (auto key = decoder.force()) keys.push_back(*key);
                break;
            case Action::Do::clear:
                decoder.clear();
                break;
        }
        if (action.keys) {
            drain(decoder, keys);
            EXPECT_EQ(words(keys), words(*action.keys));
        }
        EXPECT_EQ(decoder.waiting(), action.waiting);
        if (action.protocol) {
            EXPECT_EQ(decoder.keyboardProtocol(), *action.protocol);
        }
    }
}

using Protocol = KeyDecoder::KeyboardProtocol;

// After the timeout nothing is left pending, and nothing cut off turns into typing.
std::vector<Script> cutOffByTheTimeout() {
    std::vector<Script> scripts;
    for (const char* input :
         {"\x1B[1;5", "\x1B[[", "\x1BO1;", "\xC3", "\xF0\x9F\x98", "\x1B\x1B[1;"}) {
        scripts.push_back(
            {input, {feed(input, {{}}, true), force({}), feed("a", {{0x1E61}}, false)}});
    }
    return scripts;
}

const Script timing[] = {
    {"unfinished sequence waits for the rest",
     {feed("\x1B[1;5", {{}}, true), feed("D", {{0x73E0}}, false)}},
    {"lone ESC is Esc only once the timeout passed",
     {feed("\x1B", {{}}, true), force({0x011B}), force({})}},
    {"ESC then a letter is Alt", {feed("\x1B", {{}}, true), feed("x", {{0x2D00}}, false)}},
    {"over-long sequence skipped to its end across reads",
     {feed("\x1B[", {{}}, true), feed(std::string(40, '1'), {{}}, true),
      feed("1;2~q", {{0x1071}}, false)}},
    // One whose end never comes must not swallow the key typed after the timeout.
    {"timeout ends an over-long sequence",
     {feed("\x1B[" + std::string(40, '1'), {{}}, true), force({}), feed("q", {{0x1071}}, false)}},
    {"clear drops buffered input and keys",
     {feed("ab\x1B[1", std::nullopt, true), clear(), feed("A", {{0x1E41}}, false)}},
};

// The answers to the keyboard protocol query are never keys; the flags say
// the terminal has it, the device attributes alone that it has not.
const Script answers[] = {
    {"nothing answered yet", {feed("a", {{0x1E61}}, false, Protocol::unknown)}},
    {"flags then attributes",
     {feed("\x1B[?0u", {{}}, false, Protocol::supported),
      feed("\x1B[?62;22c", {{}}, false, Protocol::supported)}},
    {"attributes alone", {feed("\x1B[?62;22c", {{}}, false, Protocol::unsupported)}},
    {"the Linux console's attributes", {feed("\x1B[?6c", {{}}, false, Protocol::unsupported)}},
    {"answers among typed keys",
     {feed("a\x1B[?1ub\x1B[?1;2cc", {{0x1E61, 0x3062, 0x2E63}}, false, Protocol::supported)}},
    {"answers split across reads",
     {feed("\x1B[?", {{}}, true, Protocol::unknown), feed("0", {{}}, true, Protocol::unknown),
      feed("u\x1B[?6", {{}}, true, Protocol::supported),
      feed("2c", {{}}, false, Protocol::supported)}},
    {"clear forgets keys, not answers",
     {feed("\x1B[?0u", {{}}, false, Protocol::supported), clear(),
      feed("a", {{0x1E61}}, false, Protocol::supported)}},
    {"other private answers are no keys either",
     {feed("\x1B[>1;2cq\x1B[?u", {{0x1071}}, false, Protocol::supported)}},
};

// Once the terminal has answered and sent a key in the protocol's forms, it
// sends Esc and Alt keys whole: an ESC prefix that the timeout cuts off is
// part of a sequence the link split, and neither Esc (which would drop the
// form) nor Alt-[ or Alt-O.
Action protocolInUse() {
    return feed("\x1B[?1u\x1B[97;5u", {{0x1E01}}, false, Protocol::inUse);
}

const Script withProtocol[] = {
    {"lone ESC",
     {protocolInUse(), feed("\x1B", {{}}, true), force({}), feed("\x1B[27u", {{0x011B}}, false)}},
    {"ESC ESC", {protocolInUse(), feed("\x1B\x1B", {{}}, true), force({})}},
    {"ESC [", {protocolInUse(), feed("\x1B[", {{}}, true), force({})}},
    {"ESC O", {protocolInUse(), feed("\x1BO", {{}}, true), force({})}},
    {"split arrow, joined before the timeout",
     {protocolInUse(), feed("\x1B", {{}}, true), feed("[", {{}}, true),
      feed("A", {{0x48E0}}, false)}},
    {"ESC then a letter is still Alt", {protocolInUse(), feed("\x1Bx", {{0x2D00}}, false)}},
    // Alt-] comes as a sequence too: a control string the timeout cuts off is no typing.
    {"cut-off control string",
     {protocolInUse(), feed("\x1B]11;rgb:1e1e/", {{}}, true), force({}),
      feed("q", {{0x1071}}, false)}},
    {"Esc itself is a protocol form",
     {feed("\x1B[?1u", {{}}, false, Protocol::supported),
      feed("\x1B[27u", {{0x011B}}, false, Protocol::inUse),
      feed("\x1B[?62c", {{}}, false, Protocol::inUse)}},
    // A terminal that answers yet sends the old forms keeps the old meanings.
    {"answered, no key in its forms yet",
     {feed("\x1B[?1u\x1B[1;5D", {{0x73E0}}, false, Protocol::supported), feed("\x1B", {{}}, true),
      force({0x011B})}},
    // Such forms from a terminal that never answered prove nothing.
    {"forms without an answer",
     {feed("\x1B[97;5u", {{0x1E01}}, false, Protocol::unknown),
      feed("\x1B[?62c", {{}}, false, Protocol::unsupported), feed("\x1B", {{}}, true),
      force({0x011B})}},
};

INSTANTIATE_TEST_SUITE_P(CutOffByTheTimeout, KeyDecoderScripts,
                         testing::ValuesIn(cutOffByTheTimeout()));
INSTANTIATE_TEST_SUITE_P(Timing, KeyDecoderScripts, testing::ValuesIn(timing));
INSTANTIATE_TEST_SUITE_P(Answers, KeyDecoderScripts, testing::ValuesIn(answers));
INSTANTIATE_TEST_SUITE_P(WithProtocol, KeyDecoderScripts, testing::ValuesIn(withProtocol));

TEST(KeyDecoder, BackspaceSendingCtrlH) {
    KeyDecoder::Options options;
    options.backspaceIsCtrlH = true;
    const std::pair<std::string, uint16_t> cases[] = {
        {"\x08", 0x0E08}, {"\x7F", 0x0E08}, {"\x1B\x08", 0x0E00}};
    for (const auto& [input, word] : cases) {
        KeyDecoder decoder(options);
        decoder.feed(input);
        const auto key = decoder.next();
        ASSERT_TRUE(key.has_value()) << escaped(input);
        EXPECT_EQ(key->word(), word) << escaped(input);
    }
}

TEST(KeyDecoder, TerminalsOwnStringsComeFirst) {
    KeyDecoder::Options options;
    options.keyStrings = {
        {"\x1BOQ", Key::KeypadSlash, {}},      // PuTTY's keypad /
        {"\x1B[99~", Key::F1, {}},             // unknown to the shared forms
        {"\x1BZZ", Key::F5, {.shift = true}},  // no CSI or SS3 shape at all
    };
    const Case cases[] = {
        {"\x1BOQ", {0xE02F}},
        {"\x1B[99~", {0x3B00}},
        {"\x1B\x1B[99~", {0x6800}},
        {"\x1BZZ", {0x5800}},
        {"\x1BZ", {0x2C00}, true},  // Alt-Z once the timeout shows nothing
                                    // more comes
        {"\x1BOR", {0x3D00}},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {c.input.size(), std::size_t{1}}) {
            KeyDecoder decoder(options);
            const auto keys = decodeInChunks(decoder, c.input, chunk, c.needsTimeout);
            EXPECT_EQ(words(keys), words(c.expected)) << escaped(c.input);
            EXPECT_FALSE(decoder.waiting()) << escaped(c.input);
        }
    }
}

// Whatever the bytes, decoding them at once or in pieces gives the same keys,
// and the timeout always leaves the decoder idle.
TEST(KeyDecoder, PiecesDecodeLikeTheWhole) {
    static const char raw[] =
        "\x1B\x1B\x1B[[OO;;12356~$^@ABDHPZadpqM\x7F\x08\r\xC3\xA9\xE2\x96\x80\xF0\x9F";
    const std::string alphabet = std::string(raw, sizeof raw);  // with a NUL byte too
    std::mt19937 random(20240601);
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        const int length = std::uniform_int_distribution(1, 60)(random);
        for (int i = 0; i < length; ++i) {
            bytes += alphabet[std::uniform_int_distribution<std::size_t>(
                0, alphabet.size() - 1)(random)];
        }
        KeyDecoder whole;
        const auto expected = decodeInChunks(whole, bytes, bytes.size(), true);
        EXPECT_FALSE(whole.waiting()) << escaped(bytes);
        for (std::size_t chunk : {1, 2, 3, 7}) {
            KeyDecoder pieces;
            EXPECT_EQ(words(decodeInChunks(pieces, bytes, chunk, true)), words(expected))
                << escaped(bytes) << " in pieces of " << chunk;
        }
    }
}

}  // namespace

namespace {

// The short way for one typed character gives what feeding it gives, and
// only where feeding it would give that key at once and first.
TEST(KeyDecoder, OneTypedCharacterAloneIsTheKeyFeedingGives) {
    for (int byte = 0; byte < 0x100; ++byte) {
        SCOPED_TRACE(byte);
        const char typed = static_cast<char>(byte);
        const std::string_view input(&typed, 1);
        KeyDecoder fed;
        fed.feed(input);
        const std::optional<pc::BiosKey> key = fed.waiting() ? std::nullopt : fed.next();
        const std::optional<pc::BiosKey> alone = KeyDecoder().typedAlone(input);
        if (byte >= 0x20 && byte < 0x7F) {
            ASSERT_TRUE(alone);
            ASSERT_TRUE(key);
            EXPECT_EQ(words({*alone}), words({*key}));
        } else {
            EXPECT_FALSE(alone) << "left to the decoder";
        }
    }
    struct Case {
        const char* name;
        std::string before;  // fed first, its keys not taken
        std::string input;
    };
    const Case cases[] = {
        {"two characters", "", "ab"},
        {"after an unfinished sequence", "\x1B[", "a"},
        {"after a lone ESC", "\x1B", "a"},
        {"inside an over-long sequence", "\x1B[" + std::string(40, '1'), "a"},
        {"behind a key not yet taken", "b", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        decoder.feed(c.before);
        EXPECT_FALSE(decoder.typedAlone(c.input));
    }
}

}  // namespace
