// The decoder against the key strings the terminfo database itself holds for
// the terminals people use: the inputs come from the database, read here
// through the curses library, not from the decoder's own tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Escaped.h"
#include "pc/BiosKey.h"
#include "pc/KeyTable.h"
#include "terminal/KeyDecoder.h"
#include "terminal/Terminfo.h"

// term.h defines a macro for every capability name: keep it last.
#include <curses.h>
#include <term.h>

namespace {

using pc::Key;
using pc::Modifiers;
using terminal::KeyDecoder;

using testing_support::escaped;

std::string describe(std::optional<pc::BiosKey> key) {
    if (!key) return "no key";
    char text[32];
    std::snprintf(text, sizeof text, "%04X held %02X", key->word(), key->held);
    return text;
}

// How an entry numbers function keys past F12.
enum class Family {
    xterm,  // kf13-24 Shift, 25-36 Ctrl, 37-48 Ctrl+Shift, 49-60 Alt, 61- Alt+Shift
    vt220,  // kf13-20 Shift-F3..F10; rxvt goes on: 21-22 Shift-F11/F12,
            // 23-34 Ctrl-F1..F12, 35-44 Ctrl+Shift-F3..F12
    none,   // no keys past F12
};

struct Terminal {
    const char* name;
    Family family;
};

void PrintTo(const Terminal& t, std::ostream* os) {
    *os << t.name;
}

const Terminal terminals[] = {
    {"xterm", Family::xterm},          {"xterm-256color", Family::xterm},
    {"screen-256color", Family::none}, {"tmux-256color", Family::xterm},
    {"linux", Family::vt220},          {"rxvt-unicode-256color", Family::vt220},
    {"rxvt", Family::vt220},           {"vt220", Family::vt220},
    {"putty", Family::vt220},          {"konsole", Family::xterm},
    {"vte-256color", Family::xterm},   {"alacritty", Family::xterm},
    {"foot", Family::xterm},           {"st-256color", Family::xterm},
};

constexpr Key functionKeys[] = {Key::F1, Key::F2, Key::F3, Key::F4,  Key::F5,  Key::F6,
                                Key::F7, Key::F8, Key::F9, Key::F10, Key::F11, Key::F12};

constexpr Modifiers none{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers ctrlShift{.shift = true, .ctrl = true};
constexpr Modifiers altShift{.shift = true, .alt = true};
constexpr Modifiers ctrlAlt{.ctrl = true, .alt = true};

struct Meaning {
    Key key;
    Modifiers modifiers;
};

// What kfN stands for in the family; none where the family has no rule.
std::optional<Meaning> functionKeyMeaning(Family family, int n) {
    if (n <= 12) return Meaning{functionKeys[n - 1], none};
    if (family == Family::xterm && n <= 63) {
        constexpr Modifiers groups[] = {none, shift, ctrl, ctrlShift, alt, altShift};
        return Meaning{functionKeys[(n - 1) % 12], groups[(n - 1) / 12]};
    }
    if (family == Family::vt220) {
        if (n <= 22) return Meaning{functionKeys[n - 13 + 2], shift};
        if (n <= 34) return Meaning{functionKeys[n - 23], ctrl};
        if (n <= 44) return Meaning{functionKeys[n - 35 + 2], ctrlShift};
    }
    return std::nullopt;
}

// The key capabilities under test other than kfN, with the key each names.
std::vector<std::pair<std::string, Meaning>> namedKeyCapabilities() {
    std::vector<std::pair<std::string, Meaning>> list = {
        {"kcuu1", {Key::Up, none}},     {"kcud1", {Key::Down, none}},
        {"kcub1", {Key::Left, none}},   {"kcuf1", {Key::Right, none}},
        {"khome", {Key::Home, none}},   {"kend", {Key::End, none}},
        {"kpp", {Key::PageUp, none}},   {"knp", {Key::PageDown, none}},
        {"kich1", {Key::Insert, none}}, {"kdch1", {Key::Delete, none}},
        {"kcbt", {Key::Tab, shift}},    {"kent", {Key::KeypadEnter, none}},
    };
    const std::pair<const char*, Key> modifiable[] = {
        {"UP", Key::Up},        {"DN", Key::Down},    {"LFT", Key::Left},  {"RIT", Key::Right},
        {"HOM", Key::Home},     {"END", Key::End},    {"IC", Key::Insert}, {"DC", Key::Delete},
        {"NXT", Key::PageDown}, {"PRV", Key::PageUp},
    };
    // ncurses' suffixes: none for Shift, 3-7 for xterm's modifier parameter.
    const std::pair<const char*, Modifiers> suffixes[] = {
        {"", shift}, {"3", alt}, {"4", altShift}, {"5", ctrl}, {"6", ctrlShift}, {"7", ctrlAlt},
    };
    for (const auto& [base, key] : modifiable) {
        for (const auto& [suffix, modifiers] : suffixes) {
            list.push_back({std::string("k") + base + suffix, {key, modifiers}});
        }
    }
    return list;
}

// Inputs the terminal merged before sending them ("Inputs no decoder can tell
// apart"), so no decoder can give the key the capability's name promises.
// Ctrl-F3 (`\E[1;5R`, like a cursor position report) is not among them: the
// program never asks for a cursor report, so it is Ctrl-F3.
const char* indistinguishable(const Terminal& terminal, const Meaning& meaning) {
    const std::string name = terminal.name;
    const bool arrow = meaning.key == Key::Up || meaning.key == Key::Down ||
                       meaning.key == Key::Left || meaning.key == Key::Right;
    const bool functionKey = meaning.key >= Key::F1 && meaning.key <= Key::F12;
    const bool rxvt = name.starts_with("rxvt");
    if ((rxvt || name == "linux") && meaning.modifiers == shift &&
        (meaning.key == Key::F1 || meaning.key == Key::F2)) {
        return "rxvt and Linux send Shift-F1/F2 as F11/F12";
    }
    if (name == "linux" && meaning.modifiers.ctrl && (functionKey || arrow)) {
        return "the Linux console sends Ctrl+Fn and Ctrl+arrows as the plain keys";
    }
    if (rxvt && meaning.modifiers == ctrlShift && arrow) {
        return "rxvt sends Ctrl+Shift+arrow as an application-mode arrow";
    }
    return nullptr;
}

// String capabilities read straight from the database; none if it has no such entry.
std::optional<std::map<std::string, std::string>> readEntry(const char* name,
                                                            const std::vector<std::string>& caps) {
    TERMINAL* const previous = set_curterm(nullptr);
    int status = 0;
    const int result = setupterm(name, -1, &status);
    TERMINAL* const entry = set_curterm(previous);
    if (result != OK || status != 1) {
        if (entry != nullptr) del_curterm(entry);
        return std::nullopt;
    }
    set_curterm(entry);
    std::map<std::string, std::string> strings;
    for (const std::string& cap : caps) {
        const char* value = tigetstr(cap.c_str());
        if (value != nullptr && value != reinterpret_cast<const char*>(-1)) strings[cap] = value;
    }
    set_curterm(previous);
    del_curterm(entry);
    return strings;
}

std::vector<pc::BiosKey> decodeAll(KeyDecoder& decoder, std::string_view bytes) {
    std::vector<pc::BiosKey> keys;
    decoder.feed(bytes);
    while (auto key = decoder.next()) keys.push_back(*key);
    return keys;
}

// The bytes give exactly the expected key (or none), with no Esc timeout needed.
void expectDecodes(const KeyDecoder::Options& options, const std::string& bytes,
                   std::optional<pc::BiosKey> expected, const std::string& what) {
    KeyDecoder decoder(options);
    const auto keys = decodeAll(decoder, bytes);
    EXPECT_FALSE(decoder.waiting()) << what << " = " << escaped(bytes) << " left waiting";
    if (expected) {
        EXPECT_TRUE(keys.size() == 1 && keys[0] == *expected)
            << what << " = " << escaped(bytes) << ": want " << describe(expected) << ", got "
            << keys.size() << " key(s), first "
            << describe(keys.empty() ? std::nullopt : std::optional(keys[0]));
    } else {
        EXPECT_TRUE(keys.empty()) << what << " = " << escaped(bytes) << ": want no key, got "
                                  << describe(keys[0]);
    }
}

class KeyDecoderTerminfo : public testing::TestWithParam<Terminal> {};

TEST_P(KeyDecoderTerminfo, EntryKeyStringsDecodeToTheirKeys) {
    const Terminal& terminal = GetParam();
    std::vector<std::pair<std::string, Meaning>> caps = namedKeyCapabilities();
    std::vector<std::string> names{"kbs"};
    for (int n = 1; n <= 63; ++n) names.push_back("kf" + std::to_string(n));
    for (const auto& cap : caps) names.push_back(cap.first);

    const auto entry = readEntry(terminal.name, names);
    // A missing entry is a broken machine (ncurses-term or foot-terminfo not
    // installed), not a reason to pass.
    ASSERT_TRUE(entry.has_value()) << "no terminfo entry for " << terminal.name;

    for (int n = 1; n <= 63; ++n) {
        const std::string name = "kf" + std::to_string(n);
        if (!entry->contains(name)) continue;
        const auto meaning = functionKeyMeaning(terminal.family, n);
        if (!meaning) {
            ADD_FAILURE() << name << " = " << escaped(entry->at(name)) << ": no rule for it";
            continue;
        }
        caps.push_back({name, *meaning});
    }

    const KeyDecoder::Options generic;
    const KeyDecoder::Options own = KeyDecoder::optionsForTerminal(terminal.name);
    int tested = 0;
    for (const auto& [name, meaning] : caps) {
        const auto found = entry->find(name);
        if (found == entry->end()) continue;  // the entry lacks the key
        if (const char* why = indistinguishable(terminal, meaning)) {
            std::printf("[   NOTE   ] %s %s = %s not tested: %s\n", terminal.name, name.c_str(),
                        escaped(found->second).c_str(), why);
            continue;
        }
        const std::string& bytes = found->second;
        const auto expected = pc::pcKey(meaning.key, meaning.modifiers);
        ++tested;
        for (const auto* options : {&generic, &own}) {
            const std::string what = std::string(terminal.name) + " " + name +
                                     (options == &own ? " (with the entry's strings)" : "");
            expectDecodes(*options, bytes, expected, what);
            // Strings are those of keypad transmit mode; normal mode uses CSI for SS3.
            if (bytes.size() == 3 && bytes.starts_with("\x1BO") &&
                std::string_view("ABCDHF").find(bytes[2]) != std::string_view::npos) {
                expectDecodes(*options, "\x1B[" + bytes.substr(2), expected,
                              what + " in normal mode");
            }
            // Alt sent as an ESC prefix to the sequence.
            if (bytes.starts_with("\x1B[") || bytes.starts_with("\x1BO")) {
                Modifiers withAlt = meaning.modifiers;
                withAlt.alt = true;
                expectDecodes(*options, "\x1B" + bytes, pc::pcKey(meaning.key, withAlt),
                              what + " after ESC");
            }
        }
    }
    // Function keys and arrows at the least: fewer means the entry was misread.
    EXPECT_GE(tested, 14) << terminal.name;

    ASSERT_TRUE(entry->contains("kbs")) << terminal.name;
    expectDecodes(own, entry->at("kbs"), pc::pcKey(Key::Backspace),
                  std::string(terminal.name) + " kbs");
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderTerminfo, testing::ValuesIn(terminals),
                         testing_support::nameOfCase);

TEST(KeyDecoderTerminfo, OptionsFollowTheEntry) {
    EXPECT_TRUE(KeyDecoder::optionsForTerminal("vt220").backspaceIsCtrlH);
    EXPECT_FALSE(KeyDecoder::optionsForTerminal("xterm-256color").backspaceIsCtrlH);
    EXPECT_FALSE(KeyDecoder::optionsForTerminal("xterm-256color").keyStrings.empty());
}

// PuTTY's application keypad sends / * - as SS3 Q R S, where others send F2-F4:
// its own entry decides.
TEST(KeyDecoderTerminfo, EntryStringsOverrideTheSharedForms) {
    const KeyDecoder::Options putty = KeyDecoder::optionsForTerminal("putty");
    expectDecodes(putty, "\x1BOQ", pc::pcKey(Key::KeypadSlash), "putty keypad /");
    expectDecodes(putty, "\x1BOS", pc::pcKey(Key::KeypadMinus), "putty keypad -");
    expectDecodes(putty, "\x1B[12~", pc::pcKey(Key::F2), "putty F2");
    expectDecodes(KeyDecoder::Options{}, "\x1BOQ", pc::pcKey(Key::F2), "xterm F2");
}

TEST(KeyDecoderTerminfo, UnknownOrMissingTerminalGivesDefaults) {
    for (const char* name :
         {static_cast<const char*>(nullptr), "", "no-such-terminal-hofedit", "../../etc/passwd"}) {
        TERMINAL* const before = cur_term;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const KeyDecoder::Options options = KeyDecoder::optionsForTerminal(name);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string shown = name == nullptr ? "(null)" : name;
        EXPECT_FALSE(options.backspaceIsCtrlH) << shown;
        EXPECT_TRUE(options.keyStrings.empty()) << shown;
        EXPECT_EQ(out + err, "") << shown;
        EXPECT_EQ(cur_term, before) << shown;
    }
}

TEST(KeyDecoderTerminfo, ReadingAnEntryLeavesTheCurrentTerminalAlone) {
    TERMINAL* const before = cur_term;
    const auto xterm = terminal::Terminfo::load("xterm", {"smkx", "rmkx"});
    EXPECT_EQ(cur_term, before);
    ASSERT_TRUE(xterm.has_value());
    EXPECT_EQ(xterm->keypadTransmitOn(), "\x1B[?1h\x1B=");
    EXPECT_EQ(xterm->keypadTransmitOff(), "\x1B[?1l\x1B>");

    const auto linuxEntry = terminal::Terminfo::load("linux", {"smkx", "rmkx"});
    ASSERT_TRUE(linuxEntry.has_value());
    EXPECT_FALSE(linuxEntry->has("smkx"));
    EXPECT_EQ(linuxEntry->keypadTransmitOn(), "");
}

}  // namespace
