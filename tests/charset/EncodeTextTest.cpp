#include <gtest/gtest.h>

#include <string>

#include "charset/Codeset.h"

namespace {

TEST(EncodeTextTest, EachCharacterConvertsOnItsOwn) {
    const struct {
        std::string utf8, codeset, expected;
    } cases[] = {
        {"Dubé ☺!", "UTF-8", "Dubé ☺!"},
        {"Dubé ☺!", "ISO-8859-1", "Dub\xE9 ?!"},
        {"Dubé ☺!", "KOI8-R", "Dub? ?!"},
        {"Ж ☺!", "KOI8-R", "\xF6 ?!"},
        {"Dubé ☺!", "CP437", "Dub? ?!"},  // 82h is C1 to a terminal, and iconv keeps 01h a control
        {"£ß", "ISO-8859-15", "\xA3\xDF"},
        {"é☺", "NO-SUCH-CHARSET", "??"},  // taken as ASCII
        {"abc", "NO-SUCH-CHARSET", "abc"},
        {"2×3", "ISO-8859-1",
         "2\xD7"
         "3"},
        {"2×3", "ANSI_X3.4-1968", "2x3"},  // the nearest ASCII where the set lacks it
        {"ƒ", "CP1252", "?"},              // a lone byte 80h-9Fh is taken for a control
        {"a\xFFz", "ISO-8859-1", "a?z"},   // a malformed part is one character
    };
    for (const auto& c : cases)
        EXPECT_EQ(charset::encodeText(c.utf8, c.codeset), c.expected) << c.codeset << " " << c.utf8;
}

}  // namespace
