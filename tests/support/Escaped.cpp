/*
 * Turns raw bytes into text that can be printed in failure messages and test names.
 */
#include "Escaped.h"

#include <cctype>
#include <cstdio>

namespace testing_support {

std::string escaped(std::string_view bytes, bool escapeHighBytes) {
    std::string out;
    // Taken as unsigned, since with a signed char the bytes from 80h up would be negative and
    // count as control codes.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\E";
        } else if (c < 0x20 || c == 0x7F || (escapeHighBytes && c > 0x7F)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string shown(std::string_view text) {
    // High bytes are left alone so that UTF-8 text stays legible.
    return "\"" + escaped(text, false) + "\"";
}

std::string parameterName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return out;
}

}  // namespace testing_support
