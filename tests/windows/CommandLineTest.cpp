// The command line as the program takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/CommandLine.h"

namespace {

// Each row pairs wide arguments with the UTF-8 list expected back. /? turns into --help only as a
// whole argument, after the program's own name and before a bare --, so a folder really called /?
// can still be named after the --.
TEST(CommandLineTest, ArgumentsAreUtf8AndSlashQuestionMarkIsHelp) {
    const struct {
        const char* what;
        std::vector<const wchar_t*> given;
        std::vector<std::string> taken;
    } cases[] = {
        {"Cyrillic",
         {L"hofedit.exe", L"--list", L"\u0418\u0433\u0440\u044B"},
         {"hofedit.exe", "--list", "\u0418\u0433\u0440\u044B"}},
        {"Latin with a space",
         {L"hofedit.exe", L"Spiele \u00C4rger"},
         {"hofedit.exe", "Spiele \u00C4rger"}},
        {"Japanese",
         {L"hofedit.exe", L"\u30B2\u30FC\u30E0"},
         {"hofedit.exe", "\u30B2\u30FC\u30E0"}},
        {"outside the BMP (a surrogate pair)",
         {L"hofedit.exe", L"\U0001F3AE"},
         {"hofedit.exe", "\U0001F3AE"}},
        {"a lone surrogate", {L"hofedit.exe", L"a\xD800z"}, {"hofedit.exe", "a\uFFFDz"}},
        {"Windows' help", {L"hofedit.exe", L"/?"}, {"hofedit.exe", "--help"}},
        {"help after an option",
         {L"hofedit.exe", L"--list", L"/?"},
         {"hofedit.exe", "--list", "--help"}},
        {"a folder after the options' end",
         {L"hofedit.exe", L"--", L"/?"},
         {"hofedit.exe", "--", "/?"}},
        {"the program's own name", {L"/?"}, {"/?"}},
        {"a longer word", {L"hofedit.exe", L"/??"}, {"hofedit.exe", "/??"}},
    };
    // A lone surrogate has no UTF-8 form, so U+FFFD takes its place and its neighbours survive: a,
    // D800, z gives a, U+FFFD, z.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These vectors have no null entry at their end, unlike a real argv, so the count alone
        // bounds the reading.
        EXPECT_EQ(windows::programArguments(static_cast<int>(c.given.size()), c.given.data()),
                  c.taken);
    }
}

}  // namespace
