// What the terminal PC sends to each terminal, checked against the terminal's
// terminfo entry as the database holds it (read here through the curses
// library, not through the program's own reading of it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Escaped.h"
#include "PseudoTerminalPair.h"
#include "QuietSound.h"
#include "charset/Codeset.h"
#include "pc/Palette.h"
#include "posix/FileDescriptor.h"
#include "terminal/TerminalPc.h"

// term.h defines a macro for every capability name: keep it last.
#include <curses.h>
#include <term.h>

namespace {

using posix::FileDescriptor;
using terminal::TerminalPc;
using testing_support::escaped;

// Splits terminal output into its control sequences; printable text is left out.
std::vector<std::string> sequencesIn(std::string_view bytes) {
    std::vector<std::string> sequences;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        if (c == 0x1B && i + 1 < bytes.size()) {
            const char kind = bytes[i + 1];
            if (kind == '[') {
                length = 2;
                while (i + length < bytes.size() &&
                       !(bytes[i + length] >= 0x40 && bytes[i + length] <= 0x7E))
                    ++length;
                ++length;
            } else if (kind == '(' || kind == ')' || kind == '#') {
                length = 3;
            } else {
                length = 2;
            }
        } else if (c >= 0x20 && c != 0x7F) {
            ++i;
            continue;
        }
        sequences.emplace_back(bytes.substr(i, length));
        i += length;
    }
    return sequences;
}

std::string withoutPadding(std::string text) {
    for (auto at = text.find("$<"); at != std::string::npos; at = text.find("$<")) {
        const auto end = text.find('>', at);
        if (end == std::string::npos) break;
        text.erase(at, end - at + 1);
    }
    return text;
}

// Every control sequence an entry defines: its plain strings as they are,
// its parameterised ones for every parameter an 80 x 25 screen can need.
struct Entry {
    std::map<std::string, std::string> strings;
    int colours = -1;
    std::set<std::string> sequences;
    std::set<std::string> attributeParameters;  // of the CSI ... m sequences

    bool has(const std::string& name) const { return strings.contains(name); }
    std::string operator[](const std::string& name) const {
        const auto it = strings.find(name);
        return it == strings.end() ? std::string() : it->second;
    }
};

std::optional<Entry> readEntry(const char* name) {
    TERMINAL* const previous = set_curterm(nullptr);
    int status = 0;
    const int result = setupterm(name, -1, &status);
    TERMINAL* const ours = set_curterm(previous);
    if (result != OK || status != 1) {
        if (ours != nullptr) del_curterm(ours);
        return std::nullopt;
    }
    set_curterm(ours);
    Entry entry;
    std::vector<std::string> names;
    for (int i = 0; strnames[i] != nullptr; ++i) names.emplace_back(strnames[i]);
    names.insert(names.end(), {"Ss", "Se", "setrgbf", "setrgbb", "Cr"});
    for (const std::string& cap : names) {
        const char* value = tigetstr(cap.c_str());
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
        entry.strings.emplace(cap, value);
    }
    entry.colours = tigetnum("colors");
    set_curterm(previous);
    del_curterm(ours);

    const auto add = [&](const std::string& text) {
        for (const auto& s : sequencesIn(withoutPadding(text))) entry.sequences.insert(s);
    };
    for (const auto& [cap, value] : entry.strings) {
        if (value.find('%') == std::string::npos) add(value);
    }
    const auto expand = [](const std::string& pattern, int a, int b = 0) {
        return std::string(tiparm(pattern.c_str(), a, b));
    };
    if (entry.has("cup")) {
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) add(expand(entry["cup"], row, column));
        }
    }
    for (const char* cap : {"cuf", "cub", "cuu", "cud", "hpa", "vpa", "ech"}) {
        if (!entry.has(cap)) continue;
        for (int n = 0; n <= 80; ++n) add(expand(entry[cap], n));
    }
    if (entry.has("rep")) {
        for (int n = 1; n <= 80; ++n) add(expand(entry["rep"], 'x', n));
    }
    for (int c = 0; c < 16; ++c) {
        if (entry.has("setaf")) add(expand(entry["setaf"], c));
        if (entry.has("setab")) add(expand(entry["setab"], c));
    }
    if (entry.has("Ss")) {
        for (int style = 0; style <= 6; ++style) add(expand(entry["Ss"], style));
    }
    // 24-bit colours in the entry's own form, for the PC's palette: setaf
    // and setab themselves in a direct-colour entry.
    if (entry.colours >= 1 << 24) {
        for (const uint32_t rgb : pc::textPalette) {
            add(expand(entry["setaf"], static_cast<int>(rgb)));
            add(expand(entry["setab"], static_cast<int>(rgb)));
        }
    }
    for (const char* cap : {"setrgbf", "setrgbb"}) {
        if (!entry.has(cap)) continue;
        for (const uint32_t rgb : pc::textPalette) {
            add(tiparm(entry[cap].c_str(), static_cast<int>(rgb >> 16),
                       static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF)));
        }
    }
    for (const auto& s : entry.sequences) {
        if (s.size() >= 3 && s.starts_with("\x1B[") && s.ends_with('m'))
            entry.attributeParameters.insert(s.substr(2, s.size() - 3));
    }
    return entry;
}

// What terminals of the ANSI family take beyond their entries: the same
// attribute parameters combined in one sequence, the ANSI codes that turn one
// off again, and CUP with its default parameters left out.
bool ansiFamilyAllows(const Entry& entry, const std::string& sequence) {
    if (sequence.starts_with("\x1B[") && sequence.ends_with('m')) {
        std::set<std::string> allowed = entry.attributeParameters;
        if (allowed.contains("") || allowed.contains("0")) allowed.insert({"", "0"});
        const std::pair<const char*, const char*> undo[] = {{"1", "22"}, {"5", "25"}, {"7", "27"}};
        for (const auto& [on, off] : undo) {
            if (allowed.contains(on)) allowed.insert(off);
        }
        // The parameters, group by group (a colour such as 38;5;9 is one group).
        std::function<bool(std::string_view)> matches = [&](std::string_view rest) {
            if (rest.empty()) return true;
            for (const auto& group : allowed) {
                if (group.empty()) continue;
                if (rest == group) return true;
                if (rest.starts_with(group) && rest.size() > group.size() &&
                    rest[group.size()] == ';' && matches(rest.substr(group.size() + 1)))
                    return true;
            }
            return false;
        };
        const std::string parameters = sequence.substr(2, sequence.size() - 3);
        return parameters.empty() ? allowed.contains("") : matches(parameters);
    }
    if (sequence.starts_with("\x1B[") && sequence.ends_with('H') &&
        entry.sequences.contains("\x1B[1;1H")) {
        // \E[H and \E[rH: CUP with the column (and row) left at 1.
        if (sequence == "\x1B[H") return true;
        return sequence.find(';') == std::string::npos &&
               entry.sequences.contains(sequence.substr(0, sequence.size() - 1) + ";1H");
    }
    return false;
}

struct Terminal {
    const char* name;
    // The ANSI forms the family is known to take that its entry does not name.
    std::vector<std::string> familyForms;
    bool twoCursorLooks;  // underline and block look different
};

void PrintTo(const Terminal& t, std::ostream* os) {
    *os << t.name;
}

const std::vector<std::string> decscusr = {"\x1B[0 q", "\x1B[1 q", "\x1B[3 q"};
const Terminal terminals[] = {
    {"xterm-256color", {}, true},
    {"xterm", {}, true},
    {"screen-256color", {}, true},  // normal and very visible
    {"tmux-256color", {}, true},
    {"linux", {"\x1B[?2c", "\x1B[?6c"}, true},
    {"vt220", {}, false},
    {"rxvt-unicode-256color", decscusr, true},
    {"putty", {}, false},
    {"konsole", decscusr, true},
    {"st-256color", {}, true},
    {"alacritty", {}, true},
    {"foot", {}, true},
    // The cursor colour (OSC 12 and 112), which its entry does not name.
    {"xterm-direct", {}, true},
    {"xterm-kitty", {"\x1B[0 q", "\x1B[1 q", "\x1B[3 q", "\x1B]", "\a"}, true},
};

// The bytes the terminal PC sends, step by step, read from the far end of a pseudo-terminal.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        auto pty = testing_support::openPseudoTerminal();
        master_ = std::move(pty.master);
        slave_ = std::move(pty.slave);
    }
    int terminal() const { return slave_.get(); }
    // Everything sent since the last call.
    std::string sent() {
        std::string bytes;
        char buffer[4096];
        pollfd request{master_.get(), POLLIN, 0};
        while (poll(&request, 1, 50) > 0) {
            const ssize_t count = ::read(master_.get(), buffer, sizeof buffer);
            if (count <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

  private:
    FileDescriptor master_;
    FileDescriptor slave_;
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

struct Steps {
    std::string start, frame, block, underline, exit;
};

// Start; a frame with every attribute, box lines and the cursor in its
// underline look; the block look and back; exit.
Steps runSteps(PseudoTerminal& pty, const char* terminalName) {
    Steps steps;
    TerminalPc pc(pty.terminal(), terminalName);
    steps.start = pty.sent();
    for (int attribute = 0; attribute < 256; ++attribute)
        pc.video().setCell(0, attribute / 80, attribute % 80, 'A', static_cast<uint8_t>(attribute));
    const uint8_t boxGlyphs[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC,
                                 0xDA, 0xC4, 0xBF, 0xB3, 0xB0, 0xDB};
    for (int i = 0; i < 12; ++i) pc.video().setCell(0, 5, i, boxGlyphs[i], 0x1F);
    pc.video().setCell(0, 6, 0, 0x82, 0x1F);  // é
    pc.video().cursorShape = 0x0607;
    pc.video().cursor[0] = {10, 10};
    pc.pause(0);
    steps.frame = pty.sent();
    pc.video().cursorShape = 0x0007;
    pc.pause(0);
    steps.block = pty.sent();
    pc.video().cursorShape = 0x0607;
    pc.pause(0);
    steps.underline = pty.sent();
    pc.restore();
    steps.exit = pty.sent();
    return steps;
}

class TerminalOutputEntry : public testing::TestWithParam<std::tuple<Terminal, const char*>> {};

TEST_P(TerminalOutputEntry, SendsOnlyWhatTheEntryDefines) {
    const auto& [terminalCase, locale] = GetParam();
    const auto entry = readEntry(terminalCase.name);
    ASSERT_TRUE(entry) << terminalCase.name << " is not in the terminfo database";
    const ScopedEnvironment language("LC_ALL", locale);
    // 24-bit colour only where the entry says the terminal takes it.
    const ScopedEnvironment colourTerm("COLORTERM", nullptr);
    PseudoTerminal pty;
    const Steps steps = runSteps(pty, terminalCase.name);

    const std::pair<const char*, const std::string*> named[] = {
        {"start", &steps.start},        {"frame", &steps.frame},
        {"block cursor", &steps.block}, {"underline cursor", &steps.underline},
        {"exit", &steps.exit},
    };
    // The keyboard protocol's query and the Device Attributes request behind
    // it are asked of every terminal: one that does not know them ignores them.
    const auto asked = sequencesIn(terminal::KeyDecoder::keyboardProtocolQuery);
    for (const auto& [step, bytes] : named) {
        for (const std::string& sequence : sequencesIn(*bytes)) {
            const bool allowed =
                std::find(asked.begin(), asked.end(), sequence) != asked.end() ||
                entry->sequences.contains(sequence) || ansiFamilyAllows(*entry, sequence) ||
                std::find(terminalCase.familyForms.begin(), terminalCase.familyForms.end(),
                          sequence) != terminalCase.familyForms.end();
            EXPECT_TRUE(allowed) << step << ": " << escaped(sequence) << " in "
                                 << escaped(bytes->substr(0, 300));
        }
    }

    const auto contains = [](const std::string& bytes, const std::string& part) {
        return !part.empty() && bytes.find(withoutPadding(part)) != std::string::npos;
    };
    if (entry->has("smcup")) {
        EXPECT_TRUE(contains(steps.start, (*entry)["smcup"])) << escaped(steps.start);
        EXPECT_TRUE(steps.exit.ends_with(withoutPadding((*entry)["rmcup"]))) << escaped(steps.exit);
    } else {
        // No alternate screen: the form is cleared away at the end.
        EXPECT_TRUE(steps.exit.ends_with(withoutPadding((*entry)["clear"]))) << escaped(steps.exit);
    }
    if (entry->has("rmam")) {
        EXPECT_TRUE(contains(steps.start, (*entry)["rmam"])) << escaped(steps.start);
    }
    if (entry->has("smkx")) {
        EXPECT_TRUE(contains(steps.start, (*entry)["smkx"])) << escaped(steps.start);
    }
    if (entry->has("smam")) {
        EXPECT_TRUE(contains(steps.exit, (*entry)["smam"])) << escaped(steps.exit);
    }
    if (entry->has("blink")) {
        EXPECT_TRUE(steps.frame.find(";5;") != std::string::npos ||
                    steps.frame.find("[5;") != std::string::npos ||
                    steps.frame.find("[5m") != std::string::npos)
            << "blink in " << escaped(steps.frame.substr(0, 300));
    }
    // The colours and the cursor's looks are undone; the cursor is normal again.
    if (entry->colours >= 8) {
        EXPECT_TRUE(contains(steps.exit, (*entry)["sgr0"])) << escaped(steps.exit);
    }
    if (entry->has("Se")) {
        EXPECT_TRUE(contains(steps.exit, (*entry)["Se"])) << escaped(steps.exit);
    }
    if (terminalCase.twoCursorLooks) {
        EXPECT_NE(steps.block, "") << "block cursor";
        EXPECT_NE(steps.underline, "") << "underline cursor";
        EXPECT_NE(steps.block, steps.underline);
    }
    // Raw UTF-8 only where the locale reads it.
    if (std::string(locale) == "C") {
        for (const auto& [step, bytes] : named) {
            for (unsigned char c : *bytes) EXPECT_LT(c, 0x80) << step << ": " << escaped(*bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalOutputEntry,
                         testing::Combine(testing::ValuesIn(terminals),
                                          testing::Values("C.UTF-8", "C")),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             name += std::string("_") + std::get<1>(info.param);
                             for (auto& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(TerminalOutputTest, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeAnythingIsSent) {
    for (const char* name : {"dumb", "lpr"}) {
        PseudoTerminal pty;
        try {
            TerminalPc pc(pty.terminal(), name);
            ADD_FAILURE() << name << " was accepted";
        } catch (const terminal::NoTerminal& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("hofedit: cannot run on a terminal of type '") + name +
                          "': it cannot place the cursor");
        }
        EXPECT_EQ(escaped(pty.sent()), "") << name;
    }
}

// Whose palette the screen takes: the PC's where the entry or COLORTERM says
// the terminal takes 24-bit colour, or where asked; never without colours.
struct PaletteCase {
    const char* terminal;
    terminal::ColourChoice choice;
    const char* colorTerm;
    bool pcPalette;
    const char* blue;  // how PC colour 1 goes out as a foreground
};
const PaletteCase paletteCases[] = {
    {"xterm-256color", terminal::ColourChoice::automatic, nullptr, false, "\x1B[34m"},
    {"xterm-256color", terminal::ColourChoice::automatic, "truecolor", true, "\x1B[38;2;0;0;170m"},
    {"xterm-256color", terminal::ColourChoice::automatic, "24bit", true, "\x1B[38;2;0;0;170m"},
    {"xterm-256color", terminal::ColourChoice::automatic, "yes", false, "\x1B[34m"},
    {"xterm-256color", terminal::ColourChoice::pc, nullptr, true, "\x1B[38;2;0;0;170m"},
    {"xterm-kitty", terminal::ColourChoice::automatic, nullptr, true, "\x1B[38:2:0:0:170m"},
    {"xterm-kitty", terminal::ColourChoice::terminal, "truecolor", false, "\x1B[34m"},
    {"foot", terminal::ColourChoice::automatic, nullptr, true, "\x1B[38:2::0:0:170m"},
    // setaf itself takes the colour; its palette is the eight dark colours.
    {"xterm-direct", terminal::ColourChoice::automatic, nullptr, true, "\x1B[38:2::0:0:170m"},
    {"xterm-direct", terminal::ColourChoice::terminal, nullptr, false, "\x1B[34m"},
    {"vt220", terminal::ColourChoice::pc, "truecolor", false, ""},
};

TEST(TerminalOutputTest, ThePcPaletteWhereTheTerminalTakesItOrWhereAsked) {
    for (const auto& c : paletteCases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + (c.colorTerm ? c.colorTerm : "-") + " " +
                     std::to_string(static_cast<int>(c.choice)));
        auto output = terminal::TerminalOutput::forTerminal(c.terminal, "UTF-8");
        ASSERT_EQ(output.pcPaletteFor(c.choice, c.colorTerm), c.pcPalette);
        if (c.pcPalette) output.usePcPalette();
        EXPECT_EQ(escaped(output.foreground[4]), escaped(c.blue));
        if (std::string(c.terminal) == "xterm-direct" && !c.pcPalette) {
            // Bright is bold on the dark eight, not a colour setaf makes of 8-15.
            EXPECT_EQ(output.colours, 8);
        }
    }
}

TEST(TerminalOutputTest, WithoutAnEntryTheSharedFormsAreUsedAndSaidSo) {
    const ScopedEnvironment language("LC_ALL", "C.UTF-8");
    struct Case {
        const char* name;
        const char* notice;
    };
    const Case cases[] = {
        {nullptr,
         "hofedit: TERM is not set; the screen used the ANSI forms xterm-compatible "
         "terminals share"},
        {"",
         "hofedit: TERM is not set; the screen used the ANSI forms xterm-compatible "
         "terminals share"},
        {"hofedit-new-terminal",
         "hofedit: the terminfo database has no entry for TERM 'hofedit-new-terminal'; the "
         "screen used the ANSI forms xterm-compatible terminals share"},
        {"xterm", ""},
    };
    for (const auto& c : cases) {
        const ScopedEnvironment term("TERM", c.name);
        PseudoTerminal pty;
        TerminalPc pc(pty.terminal());
        EXPECT_EQ(pc.fallbackNotice(), c.notice);
        const std::string start = pty.sent();
        EXPECT_NE(start.find("\x1B[?1049h"), std::string::npos) << escaped(start);
        EXPECT_NE(start.find("\x1B[?7l"), std::string::npos) << escaped(start);
    }
}

// The binary itself, on a pseudo-terminal of its own: its status and what it says.
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome runBinary(const char* term) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        setenv("TERM", term, 1);
        execl(HOFEDIT_BINARY, HOFEDIT_BINARY, testing_support::quietSound,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    FileDescriptor guard(master);
    Outcome outcome;
    char buffer[4096];
    for (;;) {
        pollfd request{master, POLLIN, 0};
        if (poll(&request, 1, 10000) <= 0) break;
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        outcome.output.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(TerminalOutputTest, TheProgramOnADumbTerminalSaysWhyAndEndsWithStatus1) {
    const Outcome outcome = runBinary("dumb");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(escaped(outcome.output),
              escaped("hofedit: cannot run on a terminal of type 'dumb': it cannot place the "
                      "cursor\r\n"));
}

}  // namespace

namespace {

TEST(TerminalOutputTest, TheLocalesCharacterSetComesFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* type;
        const char* lang;
        const char* codeset;
    };
    const Case cases[] = {
        {"C.UTF-8", nullptr, nullptr, "UTF-8"},
        {"C", "C.UTF-8", "C.UTF-8", "ANSI_X3.4-1968"},  // LC_ALL wins
        {nullptr, "C.UTF-8", "C", "UTF-8"},
        {"", "", "C.UTF-8", "UTF-8"},  // empty is unset
        {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
        // Not generated on this machine: the name says what the terminal speaks.
        {nullptr, nullptr, "xx_YY.ISO-8859-1@euro", "ISO-8859-1"},
        {nullptr, nullptr, "xx_YY", "ANSI_X3.4-1968"},
    };
    for (const auto& c : cases) {
        const ScopedEnvironment all("LC_ALL", c.all);
        const ScopedEnvironment type("LC_CTYPE", c.type);
        const ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(charset::localeCodeset(), c.codeset)
            << (c.all ? c.all : "-") << " " << (c.type ? c.type : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
