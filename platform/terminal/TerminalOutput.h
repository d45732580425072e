#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pc/ColourChoice.h"

namespace terminal {

class Terminfo;

// The terminal cannot show a full screen (it cannot place the cursor).
struct UnusableTerminal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One PC character as the terminal gets it: its bytes in the terminal's
// character set, to be sent inside the alternate character set (line
// drawing) when `alternate`.
struct Glyph {
    std::array<char, 3> bytes{};
    uint8_t length = 0;
    bool alternate = false;
    std::string_view text() const { return {bytes.data(), length}; }
};

// What sets the cursor's look (underline or block).
enum class CursorLooks {
    styles,      // a style sequence per look (the Ss extension or DECSCUSR)
    linuxSize,   // the Linux console's cursor-size form, CSI ? n c
    visibility,  // only normal (cnorm) and very visible (cvvis)
    none,        // one look
};

using pc::ColourChoice;

// Everything the program sends to one terminal, as the terminal's terminfo
// entry spells it, or where no entry is known the forms today's
// xterm-compatible terminals share; and the PC's 256 characters in the
// locale's character set. A default-constructed one is those shared forms in UTF-8.
struct TerminalOutput {
    enum class Source {
        entry,            // from the terminal's own entry
        noTerminalType,   // TERM unset or empty: shared forms
        unknownTerminal,  // TERM names no entry: shared forms
    };

    // From the entry `terminalName` names and the character set `codeset`
    // (nl_langinfo's name: "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", ...).
    // Throws UnusableTerminal for an entry that cannot address the cursor.
    static TerminalOutput forTerminal(const char* terminalName, std::string_view codeset);
    // The same from an entry read already (with the capabilities below); none
    // when the database has no usable entry of that name.
    static TerminalOutput forEntry(const std::optional<Terminfo>& entry, const char* terminalName,
                                   std::string_view codeset);
    // The capabilities forEntry reads.
    static std::span<const std::string_view> terminfoStrings();
    static std::span<const std::string_view> terminfoNumbers();
    static std::span<const std::string_view> terminfoFlags();
    // One line for standard error when the shared forms stood in for an
    // entry; empty when the entry was used.
    std::string fallbackNotice() const;

    // Whether the choice gives the PC's palette here: COLORTERM ("truecolor"
    // or "24bit") tells of 24-bit colour too, where the entry does not.
    bool pcPaletteFor(ColourChoice choice, const char* colorTerm) const;
    // Sends the PC's palette as 24-bit colours from now on, and lets the
    // cursor take the colour of what it stands on where it can.
    void usePcPalette();
    // What sets the cursor's colour (0xRRGGBB); empty where it cannot be set.
    std::string cursorColour(uint32_t rgb) const;

    Source source = Source::entry;
    std::string terminalName;
    std::string codeset = "UTF-8";

    // Modes, each with what undoes it; empty where the terminal has none.
    std::string enterAlternateScreen = "\x1B[?1049h";
    std::string leaveAlternateScreen = "\x1B[?1049l";
    std::string clearScreen = "\x1B[H\x1B[2J";  // also homes the cursor
    std::string eraseLineEnd = "\x1B[K";        // el: from the cursor to the end of its row
    std::string eraseBelow = "\x1B[J";          // ed: from the cursor to the end of the screen
    std::string enableAlternateCharset;
    std::string autowrapOff = "\x1B[?7l";
    std::string autowrapOn = "\x1B[?7h";
    // Autowrap stays on and writing the bottom right cell scrolls the screen.
    bool lastCellScrolls = false;

    // The cursor.
    std::string hideCursor = "\x1B[?25l";
    std::string showCursor = "\x1B[?25h";  // the normal cursor
    CursorLooks cursorLooks = CursorLooks::styles;
    std::string underlineCursor = "\x1B[3 q";
    std::string blockCursor = "\x1B[1 q";
    std::string cursorLookReset = "\x1B[0 q";
    // Showing the cursor gives it the underline look (the look is part of
    // showCursor), or leaves its look unknown (showCursor changes its blinking).
    bool showingSetsUnderline = false;
    bool showingResetsLook = false;

    // Moves. Empty where the entry lacks them; cup is always there.
    std::string cursorAddress = "\x1B[%i%p1%d;%p2%dH";
    bool ansiCursorAddress = true;       // cup is CSI row;column H: built here, fast
    std::string carriageReturn = "\r";   // cr
    std::string cursorDown = "\n";       // cud1 (with output processing off)
    std::string cursorLeft = "\b";       // cub1
    std::string cursorRight = "\x1B[C";  // cuf1
    std::string cursorUp = "\x1B[A";     // cuu1
    // The parameterised moves the entry has in their ANSI forms: CSI n C
    // (cuf), D (cub), A (cuu), B (cud), CSI column G (hpa), CSI row d (vpa).
    bool ansiRightBy = true;
    bool ansiLeftBy = true;
    bool ansiUpBy = true;
    bool ansiDownBy = true;
    bool ansiColumnAddress = true;
    bool ansiRowAddress = true;

    // Erasing n characters in place (ech, CSI n X), which fills them with the
    // current background where the entry has bce, else with the default one.
    bool ansiEraseCharacters = true;
    bool backgroundColourErase = false;
    // Repeating the character before (rep, CSI n b); for one-byte characters
    // only, unless repeatsAnyCharacter.
    bool ansiRepeat = false;
    // REP repeats a character of several bytes too: only where the terminal
    // is known to (multiplexers that claim to be xterm repeat one byte only).
    bool repeatsAnyCharacter = false;

    // Attributes. `colours` is the entry's number (0 for none).
    int colours = 16;
    std::string resetAttributes = "\x1B[0m";
    std::string bold = "\x1B[1m";
    std::string blink = "\x1B[5m";
    std::string reverse = "\x1B[7m";
    // Foreground 0-15 (ANSI order; 8-15 only with 16 colours or more), background 0-7.
    std::array<std::string, 16> foreground = ansiColours(30, 90);
    std::array<std::string, 8> background = backgroundsOf(ansiColours(40, 100));
    // Every attribute string is one CSI ... m: several go out as one, and the
    // ANSI codes that turn one off (22, 25, 27) are understood.
    bool combinedAttributes = true;
    // The PC's colour numbers in ANSI order: PC 1 is blue, ANSI 4; PC 4 is red, ANSI 1.
    static constexpr std::array<int8_t, 8> ansiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

    // 24-bit colour: whether the entry says the terminal takes it (RGB, Tc),
    // and the forms of a foreground and a background (red, green, blue).
    bool directColour = false;
    std::string directForeground = "\x1B[38;2;%p1%d;%p2%d;%p3%dm";
    std::string directBackground = "\x1B[48;2;%p1%d;%p2%d;%p3%dm";
    bool directPacked = false;  // the forms take one parameter, red << 16 | green << 8 | blue
    // foreground and background hold the PC's palette (usePcPalette).
    bool pcPalette = false;
    // The cursor's colour (OSC 12) where the terminal takes it: the form
    // that sets it (%p1%s the colour) and what puts the terminal's own back,
    // empty where it cannot be set. Used with the PC's palette only.
    std::string cursorColourForm = "\x1B]12;%p1%s\x07";
    std::string cursorColourReset;

    // The alternate character set (line drawing), where the entry has one.
    std::string enterAlternateCharset;
    std::string leaveAlternateCharset;
    // resetAttributes leaves the alternate character set as well.
    bool resetLeavesAlternateCharset = false;

    // The PC's characters, code by code.
    std::array<Glyph, 256> glyphs = glyphsFor("UTF-8", {});

    // The ANSI colour sequences CSI base+n m, then CSI bright+n m for 8-15.
    static std::array<std::string, 16> ansiColours(int base, int bright);
    static std::array<std::string, 8> backgroundsOf(const std::array<std::string, 16>& colours);
    // The glyph table for a character set; `lineDrawing` maps the VT100's
    // line-drawing characters to what the terminal sends for them (its acsc),
    // empty where there is no alternate character set.
    static std::array<Glyph, 256> glyphsFor(std::string_view codeset,
                                            const std::array<char, 128>& lineDrawing);
};

}  // namespace terminal
