// The program's text on the console.
#include <gtest/gtest.h>

#include <string>

#include "windows/ConsoleText.h"

namespace {

// The relay reads the streams' bytes in pieces that may end inside a character.
TEST(ConsoleTextTest, TakesWholeCharactersAndKeepsTheRest) {
    const struct {
        const char* what;
        std::string bytes;
        std::wstring text;
        std::string left;
    } cases[] = {
        {"ASCII", "Tomas\n", L"Tomas\n", ""},
        {"whole characters", "Tom\xC3\xA1s \xE3\x82\xB2", L"Tom\u00E1s \u30B2", ""},
        {"the first of two bytes", "Tom\xC3", L"Tom", "\xC3"},
        {"two of three bytes", "a\xE3\x82", L"a", "\xE3\x82"},
        {"three of four bytes", "a\xF0\x9F\x8E", L"a", "\xF0\x9F\x8E"},
        {"four of four bytes", "a\xF0\x9F\x8E\xAE", L"a\U0001F3AE", ""},
        {"only a lead byte", "\xE3", L"", "\xE3"},
        {"a stray continuation byte", "a\x80", L"a\uFFFD", ""},
        {"a byte that leads nothing", "a\xFF", L"a\uFFFD", ""},
        {"empty", "", L"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        EXPECT_EQ(windows::takeWholeCharacters(bytes), c.text);
        EXPECT_EQ(bytes, c.left);
    }
    // Piece by piece, byte by byte: the same text as at once.
    const std::string whole = "Vr\xC3\xABll \xD0\x98\xD0\xB3\xD1\x80\xD1\x8B \xF0\x9F\x8E\xAE.";
    std::string pending;
    std::wstring shown;
    for (const char byte : whole) {
        pending += byte;
        shown += windows::takeWholeCharacters(pending);
    }
    EXPECT_EQ(pending, "");
    EXPECT_EQ(shown, L"Vr\u00EBll \u0418\u0433\u0440\u044B \U0001F3AE.");
}

}  // namespace
