// Whose colours the screen takes, as tmux holds the cells: the PC's exact
// palette as 24-bit colours where the terminal says it takes them, or as
// asked; the terminal's own sixteen otherwise.
#include <string>

#include "EndToEnd.h"
#include "Escaped.h"

namespace {

using e2e::EndToEndTest;

struct ColoursCase {
    const char* name;
    const char* environment;  // before the command
    const char* arguments;
    const char* title;  // the title's colours: grey on blue
    const char* field;  // the name field in the edit form: blue on light grey
};
const ColoursCase coloursCases[] = {
    {"truecolor", "COLORTERM=truecolor ", "", "\x1B[38;2;170;170;170m\x1B[48;2;0;0;170m",
     "\x1B[38;2;0;0;170m\x1B[48;2;170;170;170mTomas Vrell"},
    {"24bit", "COLORTERM=24bit ", "--colors=auto", "\x1B[38;2;170;170;170m\x1B[48;2;0;0;170m",
     "\x1B[38;2;0;0;170m\x1B[48;2;170;170;170mTomas Vrell"},
    {"not told", "", "", "\x1B[37m\x1B[44m", "\x1B[34m\x1B[47mTomas Vrell"},
    {"asked for the PC's", "", "--colors=pc", "\x1B[38;2;170;170;170m\x1B[48;2;0;0;170m",
     "\x1B[38;2;0;0;170m\x1B[48;2;170;170;170mTomas Vrell"},
    {"asked for the terminal's", "COLORTERM=truecolor ", "--colors=terminal", "\x1B[37m\x1B[44m",
     "\x1B[34m\x1B[47mTomas Vrell"},
};

class ColoursTest : public EndToEndTest, public testing::WithParamInterface<ColoursCase> {};

TEST_P(ColoursTest, TheScreenTakesTheChosenPalette) {
    const auto& c = GetParam();
    useSample();
    startEditor(c.environment, c.arguments);
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    auto coloured = session->screen(true);
    EXPECT_TRUE(coloured[0].starts_with(c.title)) << testing_support::escaped(coloured[0]);
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    coloured = session->screen(true);
    EXPECT_NE(coloured[4].find(c.field), std::string::npos)
        << testing_support::escaped(coloured[4]);
    session->keys({"Escape"});
    ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot"));
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");
}

INSTANTIATE_TEST_SUITE_P(Choices, ColoursTest, testing::ValuesIn(coloursCases),
                         testing_support::nameOfCase);

}  // namespace
