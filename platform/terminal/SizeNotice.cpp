#include "terminal/SizeNotice.h"

#include <algorithm>
#include <cstddef>

#include "pc/Cp437.h"

namespace terminal {

namespace {

// Breaks each line of the text into lines of at most `width` characters at
// spaces; a word longer than a line is cut.
std::vector<std::string> wrap(const std::string& text, int width) {
    const auto limit = static_cast<std::size_t>(width);
    std::vector<std::string> lines;
    std::string line;
    std::string word;
    const auto endWord = [&] {
        if (word.empty()) return;
        if (!line.empty() && pc::glyphCount(line) + 1 + pc::glyphCount(word) > limit) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        word.clear();
    };
    for (char c : text + '\n') {
        if (c == ' ' || c == '\n') {
            endWord();
            if (c == '\n' && !line.empty()) {
                lines.push_back(line);
                line.clear();
            }
        } else {
            word += c;
        }
    }
    for (auto& l : lines) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < l.size(); ++i) {
            if ((l[i] & 0xC0) != 0x80 && count++ == limit) {
                l.resize(i);
                break;
            }
        }
    }
    return lines;
}

}  // namespace

// Keys typed at the notice are dropped, Esc's excepted: the terminal PC
// leaves the program with it.
std::string tooSmallNotice(TerminalSize size, TerminalSize least, int brevity) {
    const auto times = [](TerminalSize s) {
        return std::to_string(s.columns) + " \u00D7 " + std::to_string(s.rows);
    };
    // Short lines, so that a narrow window breaks none of them.
    if (brevity >= briefestNotice) return "Too small: Esc leaves hofedit.";
    if (brevity == 1) {
        return "hofedit needs " + times(least) + ";\nthis is " + times(size) +
               ".\nEsc leaves hofedit.";
    }
    return "hofedit needs at least " + times(least) + ";\nthis window is " + times(size) +
           ".\nMake the window larger,\nor press Esc to leave hofedit\n(unsaved changes are "
           "dropped).";
}

std::vector<std::string> noticeLines(TerminalSize size, TerminalSize least) {
    const int width = std::max(size.columns, 1);
    // A window too small for the advice still says what is wrong, and how to leave.
    auto lines = wrap(tooSmallNotice(size, least), width);
    for (int brevity = 1; brevity <= briefestNotice && static_cast<int>(lines.size()) > size.rows;
         ++brevity)
        lines = wrap(tooSmallNotice(size, least, brevity), width);
    return lines;
}

}  // namespace terminal
