#include "terminal/TerminalOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "charset/Codeset.h"
#include "pc/Cp437.h"
#include "pc/Palette.h"
#include "terminal/Terminfo.h"

namespace terminal {

namespace {

constexpr std::string_view outputStrings[] = {
    "smcup", "rmcup", "clear", "enacs", "smam", "rmam", "civis",   "cnorm",   "cvvis", "Ss",
    "Se",    "cup",   "cuf1",  "cuf",   "sgr0", "bold", "blink",   "rev",     "setaf", "setab",
    "smacs", "rmacs", "acsc",  "cr",    "cud1", "cub1", "cuu1",    "cub",     "cuu",   "cud",
    "hpa",   "vpa",   "ech",   "rep",   "el",   "ed",   "setrgbf", "setrgbb", "Cs",    "Cr",
};
constexpr std::string_view outputNumbers[] = {"colors", "RGB"};
constexpr std::string_view outputFlags[] = {"am", "xenl", "hc", "bce", "RGB", "Tc"};

// Terminals whose entries lack Cs and Cr though they take the cursor colour (OSC 12).
bool takesCursorColour(std::string_view name) {
    constexpr std::string_view families[] = {"xterm-kitty", "alacritty", "foot", "wezterm",
                                             "xterm-ghostty"};
    return std::any_of(std::begin(families), std::end(families),
                       [&](std::string_view f) { return name.starts_with(f); });
}

constexpr const char* oscCursorColourReset = "\x1B]112\x07";

// Terminals whose entries lack the Ss extension though they take DECSCUSR.
bool takesDecscusr(std::string_view name) {
    constexpr std::string_view families[] = {
        "xterm", "rxvt-unicode", "konsole", "alacritty", "foot",    "st-",
        "tmux",  "vte",          "gnome",   "mintty",    "wezterm",
    };
    return name == "st" || std::any_of(std::begin(families), std::end(families),
                                       [&](std::string_view f) { return name.starts_with(f); });
}

// CSI parameters m, the form every ANSI attribute takes.
bool isAnsiAttribute(std::string_view sequence) {
    if (sequence.size() < 3 || !sequence.starts_with("\x1B[") || !sequence.ends_with('m'))
        return false;
    return std::all_of(sequence.begin() + 2, sequence.end() - 1, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == ';' || c == ':';
    });
}

// sgr0 without the character-set resets some entries add to it.
bool isAnsiReset(std::string_view sgr0) {
    std::string rest(sgr0);
    for (std::string_view extra : {std::string_view("\x1B(B"), std::string_view("\x0F")}) {
        for (auto at = rest.find(extra); at != std::string::npos; at = rest.find(extra))
            rest.erase(at, extra.size());
    }
    return rest == "\x1B[m" || rest == "\x1B[0m";
}

bool expandsLike(std::string_view pattern, std::string (*ours)(int, int)) {
    constexpr std::pair<int, int> samples[] = {{'x', 2}, {4, 9}, {'q', 79}, {99, 199}};
    return std::all_of(std::begin(samples), std::end(samples), [&](const auto& s) {
        return Terminfo::expand(pattern, s.first, s.second) == ours(s.first, s.second);
    });
}

std::string ansiCup(int row, int column) {
    return "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}
// CSI n F for a count, or CSI n+1 F for an address.
template <char final, int base>
std::string ansiOneParameter(int value, int) {
    return "\x1B[" + std::to_string(value + base) + final;
}
std::string ansiRep(int character, int count) {
    return std::string(1, static_cast<char>(character)) + "\x1B[" + std::to_string(count - 1) + "b";
}

// The VT100 line-drawing character that stands for a PC character, or 0.
char lineDrawingOf(uint8_t code) {
    // Each run of PC codes and the line-drawing character they share; the
    // double and mixed lines take the single line of the same shape.
    static constexpr struct {
        std::string_view codes;
        char vt100;
    } shapes[] = {
        {"\xB3\xBA", 'x'},
        {"\xC4\xCD", 'q'},  // vertical, horizontal
        {"\xDA\xC9\xD5\xD6", 'l'},
        {"\xBF\xBB\xB8\xB7", 'k'},  // top corners
        {"\xC0\xC8\xD4\xD3", 'm'},
        {"\xD9\xBC\xBE\xBD", 'j'},  // bottom corners
        {"\xC3\xCC\xC6\xC7", 't'},
        {"\xB4\xB9\xB5\xB6", 'u'},  // tees to the right, left
        {"\xC1\xCA\xCF\xD0", 'v'},
        {"\xC2\xCB\xD1\xD2", 'w'},  // tees up, down
        {"\xC5\xCE\xD8\xD7", 'n'},
        {"\xB0\xB1\xB2", 'a'},  // crossings, shades
        {"\xDB", '0'},
        {"\xF8", 'f'},  // block, degree
        {"\xF1", 'g'},
        {"\xF3", 'y'},  // plus-minus, less-equal
        {"\xF2", 'z'},
        {"\xE3", '{'},  // greater-equal, pi
        {"\x9C", '}'},
        {"\xFA\xF9\x07", '~'},  // pound, bullets
        {"\x04", '`'},
        {"\x18", '-'},  // diamond, arrow up
        {"\x19", '.'},
        {"\x1B", ','},  // arrows down, left
        {"\x1A", '+'},  // arrow right
    };
    for (const auto& shape : shapes) {
        if (shape.codes.find(static_cast<char>(code)) != std::string_view::npos) return shape.vt100;
    }
    return 0;
}

// The nearest ASCII character for each PC code, sixteen to a line from 00h;
// what a terminal without the glyph and without line drawing shows.
constexpr std::string_view nearestAscii =
    " oo*****#o#*****"  // 00h  smileys, card suits, bullets
    "><|!PS-|^v><L-^v"  // 10h  triangles, arrows, pilcrow, section
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"  // 7Fh  house
    "CueaaaaceeeiiiAA"  // 80h  accented letters
    "EaAooouuyOUcLYPf"
    "aiounNao?--\?\?!<>"
    "###|++++++|+++++"  // B0h  shades, then lines: single '-' '|', double '=' '|'
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"  // E0h  Greek and mathematics
    "=+><()/~o..vn2# ";
static_assert(nearestAscii.size() == 256);

Glyph glyphOf(std::string_view bytes, bool alternate) {
    Glyph glyph;
    glyph.length = static_cast<uint8_t>(std::min(bytes.size(), glyph.bytes.size()));
    std::copy_n(bytes.begin(), glyph.length, glyph.bytes.begin());
    glyph.alternate = alternate;
    return glyph;
}

// The VT100's line drawing as the shared forms send it: each character as itself.
std::array<char, 128> vt100LineDrawing() {
    std::array<char, 128> map{};
    for (char c : std::string_view("`afgjklmnqtuvwxyz{|}~+,-.0"))
        map[static_cast<unsigned char>(c)] = c;
    return map;
}

std::array<char, 128> lineDrawingFromAcsc(std::string_view acsc) {
    std::array<char, 128> map{};
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        const auto vt100 = static_cast<unsigned char>(acsc[i]);
        const auto sent = static_cast<unsigned char>(acsc[i + 1]);
        if (vt100 < 128 && sent >= 0x20 && sent < 0x7F) map[vt100] = static_cast<char>(sent);
    }
    return map;
}

}  // namespace

std::array<std::string, 16> TerminalOutput::ansiColours(int base, int bright) {
    std::array<std::string, 16> colours;
    for (int c = 0; c < 16; ++c)
        colours[c] = "\x1B[" + std::to_string((c < 8 ? base : bright) + c % 8) + "m";
    return colours;
}

std::array<std::string, 8> TerminalOutput::backgroundsOf(
    const std::array<std::string, 16>& colours) {
    std::array<std::string, 8> backgrounds;
    std::copy_n(colours.begin(), backgrounds.size(), backgrounds.begin());
    return backgrounds;
}

std::array<Glyph, 256> TerminalOutput::glyphsFor(std::string_view codeset,
                                                 const std::array<char, 128>& lineDrawing) {
    std::array<Glyph, 256> glyphs;
    const bool utf8 = charset::isUtf8(codeset);
    charset::CodesetConversion conversion(utf8 ? "ASCII" : codeset);
    for (int code = 0; code < 256; ++code) {
        const char32_t codePoint = pc::cp437ToUnicode(static_cast<uint8_t>(code));
        if (utf8 || codePoint < 0x80) {
            std::string bytes;
            pc::appendUtf8(bytes, codePoint);
            glyphs[code] = glyphOf(bytes, false);
        } else if (const auto native = conversion.printable(codePoint)) {
            glyphs[code] = glyphOf(*native, false);
        } else if (const char vt100 = lineDrawingOf(static_cast<uint8_t>(code));
                   vt100 != 0 && lineDrawing[static_cast<unsigned char>(vt100)] != 0) {
            glyphs[code] =
                glyphOf(std::string(1, lineDrawing[static_cast<unsigned char>(vt100)]), true);
        } else {
            glyphs[code] = glyphOf(nearestAscii.substr(static_cast<std::size_t>(code), 1), false);
        }
    }
    return glyphs;
}

std::span<const std::string_view> TerminalOutput::terminfoStrings() {
    return outputStrings;
}
std::span<const std::string_view> TerminalOutput::terminfoNumbers() {
    return outputNumbers;
}
std::span<const std::string_view> TerminalOutput::terminfoFlags() {
    return outputFlags;
}

TerminalOutput TerminalOutput::forTerminal(const char* terminalName, std::string_view codeset) {
    return forEntry(Terminfo::load(terminalName, outputStrings, outputNumbers, outputFlags),
                    terminalName, codeset);
}

namespace {

// One entry's capabilities as forEntry reads them, padding left out of the strings.
struct EntryReader {
    const Terminfo& entry;
    std::string text(std::string_view capability) const {
        return Terminfo::withoutPadding(entry.string(capability));
    }
    // The entry has the capability in the form `ours` builds.
    bool ansi(std::string_view capability, std::string (*ours)(int, int)) const {
        return entry.has(capability) && expandsLike(entry.string(capability), ours);
    }
};

// The alternate screen, clearing, autowrap; each mode only with what undoes it.
void readScreenModes(TerminalOutput& out, const EntryReader& read) {
    out.enterAlternateScreen = read.text("smcup");
    out.leaveAlternateScreen = read.text("rmcup");
    if (out.enterAlternateScreen.empty() || out.leaveAlternateScreen.empty()) {
        out.enterAlternateScreen.clear();
        out.leaveAlternateScreen.clear();
    }
    out.clearScreen = read.text("clear");
    out.eraseLineEnd = read.text("el");
    out.eraseBelow = read.text("ed");
    out.enableAlternateCharset = read.text("enacs");
    out.autowrapOff = read.text("rmam");
    out.autowrapOn = read.text("smam");
    if (out.autowrapOff.empty() || out.autowrapOn.empty()) {
        out.autowrapOff.clear();
        out.autowrapOn.clear();
        out.lastCellScrolls = read.entry.flag("am") && !read.entry.flag("xenl");
    }
}

// Hiding and showing the cursor, and what sets its look.
void readCursor(TerminalOutput& out, const EntryReader& read) {
    const Terminfo& entry = read.entry;
    out.showCursor = read.text("cnorm");
    // A cursor that could not be shown again is never hidden.
    out.hideCursor = out.showCursor.empty() ? std::string() : read.text("civis");
    const std::string veryVisible = read.text("cvvis");
    out.showingSetsUnderline = false;
    out.cursorLookReset.clear();
    if (entry.has("Ss")) {
        out.cursorLooks = CursorLooks::styles;
        out.showingResetsLook = out.showCursor.find("\x1B[?12") != std::string::npos;
        out.underlineCursor = Terminfo::expand(entry.string("Ss"), 3);
        out.blockCursor = Terminfo::expand(entry.string("Ss"), 1);
        out.cursorLookReset =
            entry.has("Se") ? read.text("Se") : Terminfo::expand(entry.string("Ss"), 0);
    } else if (out.terminalName.starts_with("linux")) {
        // Sizes 2 (underline) and 6 (block); cnorm ends in size 0, the underline.
        out.cursorLooks = CursorLooks::linuxSize;
        out.underlineCursor = "\x1B[?2c";
        out.blockCursor = "\x1B[?6c";
        out.showingSetsUnderline = true;
    } else if (takesDecscusr(out.terminalName)) {
        out.cursorLooks = CursorLooks::styles;
        out.showingResetsLook = out.showCursor.find("\x1B[?12") != std::string::npos;
        out.cursorLookReset = "\x1B[0 q";
    } else if (!veryVisible.empty() && !out.showCursor.empty() && veryVisible != out.showCursor) {
        out.cursorLooks = CursorLooks::visibility;
        out.underlineCursor = out.showCursor;
        out.blockCursor = veryVisible;
        out.showingSetsUnderline = true;
    } else {
        out.cursorLooks = CursorLooks::none;
        out.underlineCursor.clear();
        out.blockCursor.clear();
    }
}

// The cursor's moves, and the erase and repeat the renderer uses as moves do.
void readMoves(TerminalOutput& out, const EntryReader& read) {
    out.cursorAddress = read.text("cup");
    out.ansiCursorAddress = expandsLike(out.cursorAddress, ansiCup);
    out.carriageReturn = read.text("cr");
    out.cursorDown = read.text("cud1");
    out.cursorLeft = read.text("cub1");
    out.cursorRight = read.text("cuf1");
    out.cursorUp = read.text("cuu1");
    out.ansiRightBy = read.ansi("cuf", ansiOneParameter<'C', 0>);
    out.ansiLeftBy = read.ansi("cub", ansiOneParameter<'D', 0>);
    out.ansiUpBy = read.ansi("cuu", ansiOneParameter<'A', 0>);
    out.ansiDownBy = read.ansi("cud", ansiOneParameter<'B', 0>);
    out.ansiColumnAddress = read.ansi("hpa", ansiOneParameter<'G', 1>);
    out.ansiRowAddress = read.ansi("vpa", ansiOneParameter<'d', 1>);
    out.ansiEraseCharacters = read.ansi("ech", ansiOneParameter<'X', 0>);
    out.backgroundColourErase = read.entry.flag("bce");
    out.ansiRepeat = read.ansi("rep", ansiRep);
}

// Bold, blink, reverse and the colours, all only where sgr0 can undo them.
void readColours(TerminalOutput& out, const EntryReader& read) {
    const Terminfo& entry = read.entry;
    out.resetAttributes = read.text("sgr0");
    out.bold = read.text("bold");
    out.blink = read.text("blink");
    out.reverse = read.text("rev");
    out.colours = std::max(entry.number("colors"), 0);
    if (out.colours < 8 || !entry.has("setaf") || !entry.has("setab")) out.colours = 0;
    // A direct-colour entry's setaf and setab take a 24-bit colour, not a
    // palette number, past 7: its palette is the eight, bright shows as bold.
    const bool packed = entry.flag("RGB") && out.colours >= 1 << 24;
    if (packed) out.colours = 8;
    out.foreground = {};
    out.background = {};
    for (int c = 0; c < std::min(out.colours, 16); ++c)
        out.foreground[c] = Terminfo::expand(entry.string("setaf"), c);
    for (int c = 0; c < 8 && out.colours > 0; ++c)
        out.background[c] = Terminfo::expand(entry.string("setab"), c);
    if (out.resetAttributes.empty()) {
        // Nothing set could be undone: plain text only.
        out.colours = 0;
        out.bold.clear();
        out.blink.clear();
        out.reverse.clear();
    }
    const auto allAnsi = [](const auto& sequences) {
        return std::all_of(sequences.begin(), sequences.end(),
                           [](const std::string& s) { return s.empty() || isAnsiAttribute(s); });
    };
    out.combinedAttributes = isAnsiReset(out.resetAttributes) && allAnsi(out.foreground) &&
                             allAnsi(out.background) &&
                             allAnsi(std::array{out.bold, out.blink, out.reverse});
    // 24-bit colour, as the entry spells it where it does.
    out.directColour = entry.flag("RGB") || entry.flag("Tc") || entry.number("RGB") > 0;
    if (packed) {
        out.directForeground = read.text("setaf");
        out.directBackground = read.text("setab");
        out.directPacked = true;
    } else if (entry.has("setrgbf") && entry.has("setrgbb")) {
        out.directForeground = read.text("setrgbf");
        out.directBackground = read.text("setrgbb");
    }
    if (entry.has("Cs") && entry.has("Cr") && read.text("Cs").find("%p1%s") != std::string::npos) {
        out.cursorColourForm = read.text("Cs");
        out.cursorColourReset = read.text("Cr");
    } else if (takesCursorColour(out.terminalName)) {
        out.cursorColourReset = oscCursorColourReset;
    }
}

// The alternate character set and the PC's characters; after readColours,
// whose sgr0 may leave the alternate set too.
void readLineDrawing(TerminalOutput& out, const EntryReader& read, std::string_view codeset) {
    std::array<char, 128> lineDrawing{};
    out.enterAlternateCharset = read.text("smacs");
    out.leaveAlternateCharset = read.text("rmacs");
    if (!out.enterAlternateCharset.empty() && !out.leaveAlternateCharset.empty()) {
        lineDrawing = lineDrawingFromAcsc(read.entry.string("acsc"));
        out.resetLeavesAlternateCharset =
            out.resetAttributes.find(out.leaveAlternateCharset) != std::string::npos;
    } else {
        out.enterAlternateCharset.clear();
        out.leaveAlternateCharset.clear();
        out.enableAlternateCharset.clear();
    }
    out.glyphs = TerminalOutput::glyphsFor(codeset, lineDrawing);
}

}  // namespace

TerminalOutput TerminalOutput::forEntry(const std::optional<Terminfo>& entry,
                                        const char* terminalName, std::string_view codeset) {
    TerminalOutput out;
    out.codeset = codeset;
    out.terminalName = terminalName != nullptr ? terminalName : "";
    if (!entry && !Terminfo::isHardcopy(terminalName)) {
        out.source = out.terminalName.empty() ? Source::noTerminalType : Source::unknownTerminal;
        out.cursorColourReset = oscCursorColourReset;
        out.enterAlternateCharset = "\x1B(0";
        out.leaveAlternateCharset = "\x1B(B";
        out.glyphs = glyphsFor(codeset, vt100LineDrawing());
        return out;
    }
    if (!entry || entry->flag("hc") || !entry->has("cup")) {
        throw UnusableTerminal("hofedit: cannot run on a terminal of type '" + out.terminalName +
                               "': it cannot place the cursor");
    }
    const EntryReader read{*entry};
    readScreenModes(out, read);
    readCursor(out, read);
    readMoves(out, read);
    readColours(out, read);
    readLineDrawing(out, read, codeset);
    return out;
}

bool TerminalOutput::pcPaletteFor(ColourChoice choice, const char* colorTerm) const {
    if (colours < 8) return false;
    switch (choice) {
        case ColourChoice::pc:
            return true;
        case ColourChoice::terminal:
            return false;
        case ColourChoice::automatic:
            break;
    }
    const std::string_view told = colorTerm != nullptr ? colorTerm : "";
    return directColour || told == "truecolor" || told == "24bit";
}

void TerminalOutput::usePcPalette() {
    const auto direct = [this](const std::string& form, uint32_t rgb) {
        // A packed form sends black (0) as palette colour 0, the terminal's black.
        if (directPacked) return Terminfo::expand(form, static_cast<int>(rgb));
        return Terminfo::expand(form, static_cast<int>(rgb >> 16),
                                static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
    };
    for (int colour = 0; colour < 16; ++colour) {
        const int ansi = ansiOfPc[colour & 7] + (colour & 8);
        foreground[ansi] = direct(directForeground, pc::textPalette[colour]);
        if (colour < 8) background[ansi] = direct(directBackground, pc::textPalette[colour]);
    }
    // Each of the sixteen as itself: bright is never bold.
    colours = 16;
    combinedAttributes = combinedAttributes &&
                         std::all_of(foreground.begin(), foreground.end(), isAnsiAttribute) &&
                         std::all_of(background.begin(), background.end(), isAnsiAttribute);
    pcPalette = true;
}

std::string TerminalOutput::cursorColour(uint32_t rgb) const {
    if (!pcPalette || cursorColourReset.empty()) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string colour = "#";
    for (int shift = 20; shift >= 0; shift -= 4) colour += hex[rgb >> shift & 0xF];
    std::string out = cursorColourForm;
    out.replace(out.find("%p1%s"), 5, colour);
    return out;
}

std::string TerminalOutput::fallbackNotice() const {
    constexpr const char* used =
        "; the screen used the ANSI forms xterm-compatible terminals share";
    switch (source) {
        case Source::entry:
            return {};
        case Source::noTerminalType:
            return std::string("hofedit: TERM is not set") + used;
        case Source::unknownTerminal:
            return "hofedit: the terminfo database has no entry for TERM '" + terminalName + "'" +
                   used;
    }
    return {};
}

}  // namespace terminal
