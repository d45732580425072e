#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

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

// ASCII converts without iconv, as iconv would: a byte below 80h, else nothing.
TEST(CodesetConversionTest, AsciiIsTheBytesBelow80h) {
    for (const char* name : {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "us_ascii"}) {
        EXPECT_TRUE(charset::isAscii(name)) << name;
        charset::CodesetConversion conversion(name);
        ASSERT_TRUE(conversion.valid()) << name;
        const struct {
            char32_t codePoint;
            std::optional<std::string> bytes, printable;
        } cases[] = {
            {U'a', "a", "a"},      {U'~', "~", "~"},      {U'\0', std::string(1, '\0'), {}},
            {U'\x1B', "\x1B", {}}, {U'\x7F', "\x7F", {}}, {U'\x80', {}, {}},
            {U'\u00E9', {}, {}},   {U'\u2550', {}, {}},   {U'\U0001F600', {}, {}},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(conversion.convert(c.codePoint), c.bytes)
                << name << " " << static_cast<uint32_t>(c.codePoint);
            EXPECT_EQ(conversion.printable(c.codePoint), c.printable)
                << name << " " << static_cast<uint32_t>(c.codePoint);
        }
    }
    for (const char* name : {"UTF-8", "ISO-8859-1", "ASCII-8", "CP437"})
        EXPECT_FALSE(charset::isAscii(name)) << name;
}

// A locale whose name says UTF-8 is UTF-8, generated here or not, whatever
// the spelling; other names are looked up or read as before.
TEST(LocaleCodesetTest, ANameThatSaysUtf8IsUtf8) {
    const char* const saved = std::getenv("LC_ALL");
    const std::string kept = saved != nullptr ? saved : "";
    const std::pair<const char*, const char*> cases[] = {
        {"C.UTF-8", "UTF-8"},         {"C.utf8", "UTF-8"},
        {"xx_YY.utf8@euro", "UTF-8"}, {"xx_YY.UTF_8", "UTF-8"},
        {"C", "ANSI_X3.4-1968"},      {"xx_YY.ISO-8859-1@euro", "ISO-8859-1"},
        {"xx_YY", "ANSI_X3.4-1968"},
    };
    for (const auto& [locale, codeset] : cases) {
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(charset::localeCodeset(), codeset) << locale;
    }
    if (saved != nullptr) {
        setenv("LC_ALL", kept.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

}  // namespace
