#include <algorithm>
#include <cstring>
#include <string_view>

#include "terminal/FrameBytes.h"
#include "terminal/ScreenRenderer.h"

// The pen and the character set: the attributes of each PC attribute on the
// entry's terminal, and the bytes that change them, kept for the pens a
// form switches between on every key.
namespace terminal {

namespace {

constexpr const auto& ansiColour = TerminalOutput::ansiOfPc;

// A change between two attributes as a pen switch's key: bit 31, which no
// two pens' keys set, keeps the two kinds apart.
uint32_t attributeSwitchKey(int from, uint8_t to) {
    return 0x80000000u | static_cast<uint32_t>(from & 0xFF) << 8 | to;
}

// The parameters of an attribute sequence CSI parameters m.
std::string_view parametersOf(std::string_view sequence) {
    return sequence.substr(2, sequence.size() - 3);
}

}  // namespace

std::array<ScreenRenderer::Pen, 256> ScreenRenderer::pensFor(const TerminalOutput& output) {
    std::array<Pen, 256> pens;
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        Pen& pen = pens[attribute];
        pen.blink = (attribute & 0x80) != 0 && !output.blink.empty();
        if (output.colours >= 16) {
            pen.foreground = static_cast<int8_t>(ansiColour[foreground & 7] + (foreground & 8));
        } else if (output.colours >= 8) {
            // The bright half of the palette is the bold of the dark half.
            pen.foreground = ansiColour[foreground & 7];
            pen.bold = foreground >= 8 && !output.bold.empty();
        } else {
            // No colours: a light background shows as reverse video, bright as bold.
            pen.bold = foreground >= 8 && !output.bold.empty();
            pen.reverse = (background == 7 || (background != 0 && (foreground & 7) == 0)) &&
                          !output.reverse.empty();
        }
        if (output.colours >= 8) pen.background = ansiColour[background];
    }
    return pens;
}

// A single cell's pen and character set, where they differ from the
// terminal's: what is gathered goes out first. The gathered bytes' end after.
// A change of pen made before, in the character set in use, goes on after
// the gathered bytes instead, as setPen would write it. While the pen is
// known by its attribute, such a change is found by the two attributes, with
// no pens to compare or turn into keys: a form's fields go between the same
// two attributes on every key.
char* ScreenRenderer::switchPen(std::string& out, PendingBytes& text, char* bytes,
                                uint8_t attribute, bool alternate) {
    const Pen& pen = pens_[attribute];
    const bool sameCharset = alternate == alternateCharset_;
    const bool room = sameCharset && text.hasRoomForRunAt(bytes + sizeof(PenSwitch::bytes));
    // (A reset that leaves the other character set would need it entered again.)
    const auto usable = [this](const PenSwitch& known) {
        return !(known.resets && output_.resetLeavesAlternateCharset && alternateCharset_);
    };
    const int from = penAttribute_;
    const uint32_t byAttributes = attributeSwitchKey(from, attribute);
    // The pens' change kept under the attributes too, unless both share a place.
    const auto keepByAttributes = [this, byAttributes](const PenSwitch& known) {
        PenSwitch& kept = penSwitchFor(byAttributes);
        if (&kept == &known) return;
        kept = known;
        kept.key = byAttributes;
    };
    if (from >= 0 && room) {
        const PenSwitch& known = penSwitchFor(byAttributes);
        if (known.key == byAttributes && usable(known)) {
            std::memcpy(bytes, known.bytes, sizeof known.bytes);
            pen_ = pen;
            penAttribute_ = attribute;
            return bytes + known.length;
        }
    }
    if (!pen_ || !(*pen_ == pen) || !sameCharset) {
        const uint32_t key = penKey(pen_) << 16 | penKey(pen);
        if (pen_ && room) {
            const PenSwitch& known = penSwitchFor(key);
            if (known.key == key && usable(known)) {
                if (from >= 0) keepByAttributes(known);
                std::memcpy(bytes, known.bytes, sizeof known.bytes);
                pen_ = pen;
                penAttribute_ = attribute;
                return bytes + known.length;
            }
        }
        text.resumeAt(bytes);
        text.appendTo(out);
        setPen(out, pen);
        setAlternateCharset(out, alternate);
        bytes = text.end();
        if (from >= 0 && sameCharset && penSwitchFor(key).key == key)
            keepByAttributes(penSwitchFor(key));
    }
    penAttribute_ = attribute;
    return bytes;
}

void ScreenRenderer::switchCharset(std::string& out, bool on) {
    out += on ? output_.enterAlternateCharset : output_.leaveAlternateCharset;
    alternateCharset_ = on;
}

// A pen in 13 bits, and an unknown one as none of them.
uint32_t ScreenRenderer::penKey(const std::optional<Pen>& pen) {
    if (!pen) return 0x7FFF;
    return static_cast<uint32_t>(pen->foreground + 1) |
           static_cast<uint32_t>(pen->background + 1) << 5 |
           static_cast<uint32_t>(pen->bold) << 10 | static_cast<uint32_t>(pen->blink) << 11 |
           static_cast<uint32_t>(pen->reverse) << 12;
}

void ScreenRenderer::changePen(std::string& out, Pen pen) {
    const uint32_t key = penKey(pen_) << 16 | penKey(pen);
    PenSwitch& known = penSwitchFor(key);
    if (known.key == key) {
        out.append(known.bytes, known.length);
        if (known.resets && output_.resetLeavesAlternateCharset) alternateCharset_ = false;
        pen_ = pen;
        penAttribute_ = -1;
        return;
    }
    const std::size_t before = out.size();
    const bool resets = writePenChange(out, pen);
    if (out.size() - before <= sizeof known.bytes) {
        known.key = key;
        known.resets = resets;
        known.length = static_cast<uint8_t>(out.size() - before);
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), known.bytes);
    }
    pen_ = pen;
    penAttribute_ = -1;
}

bool ScreenRenderer::writePenChange(std::string& out, Pen pen) {
    if (output_.combinedAttributes) {
        writeCombinedPenChange(out, pen);
        return false;
    }
    // The entry's own strings: an attribute is turned off by resetting them all.
    Pen from;
    const bool reset = !pen_ || (pen_->bold && !pen.bold) || (pen_->blink && !pen.blink) ||
                       (pen_->reverse && !pen.reverse) ||
                       (pen_->foreground >= 0 && pen.foreground < 0) ||
                       (pen_->background >= 0 && pen.background < 0);
    if (reset) {
        out += output_.resetAttributes;
        if (output_.resetLeavesAlternateCharset) alternateCharset_ = false;
    } else {
        from = *pen_;
    }
    if (pen.bold && !from.bold) out += output_.bold;
    if (pen.blink && !from.blink) out += output_.blink;
    if (pen.reverse && !from.reverse) out += output_.reverse;
    if (pen.foreground != from.foreground && pen.foreground >= 0)
        out += output_.foreground[pen.foreground];
    if (pen.background != from.background && pen.background >= 0)
        out += output_.background[pen.background];
    return reset;
}

// One CSI ... m with the differences; 0 first where the state is unknown.
void ScreenRenderer::writeCombinedPenChange(std::string& out, Pen pen) const {
    std::string parameters;
    const auto add = [&](std::string_view value) {
        if (!parameters.empty()) parameters += ';';
        parameters += value;
    };
    Pen from;
    if (pen_) {
        from = *pen_;
    } else {
        add("0");
    }
    if (pen.bold != from.bold) add(pen.bold ? parametersOf(output_.bold) : "22");
    if (pen.blink != from.blink) add(pen.blink ? parametersOf(output_.blink) : "25");
    if (pen.reverse != from.reverse) add(pen.reverse ? parametersOf(output_.reverse) : "27");
    if (pen.foreground != from.foreground) {
        add(pen.foreground < 0 ? "39" : parametersOf(output_.foreground[pen.foreground]));
    }
    if (pen.background != from.background) {
        add(pen.background < 0 ? "49" : parametersOf(output_.background[pen.background]));
    }
    out += "\x1B[";
    out += parameters;
    out += 'm';
}

}  // namespace terminal
