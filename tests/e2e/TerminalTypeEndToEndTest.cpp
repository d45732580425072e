// The screen as tmux shows it under each terminal type a user inside tmux
// may have set: rulers and boxes are runs of one line-drawing character,
// which the terminal entry's shortcuts must not break.
#include <string>

#include "EndToEnd.h"

namespace {

using e2e::EndToEndTest;

std::string doubleRuler() {
    std::string ruler;
    for (int i = 0; i < 80; ++i) ruler += "═";
    return ruler;
}

// Rows 8 to 19 of the report that the file is missing.
const char* const missingFileBox[] = {
    "             ╔╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╗",
    "             ╠╬╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╬╣",
    "             ╠╣                                                ╠╣",
    "             ╠╣  Skyreachvanguard Hall of Fame Editor - ERROR  ╠╣",
    "             ╠╣                                                ╠╣",
    "             ╠╣     Hall of Fame File (HALLFAME) Not Found !!  ╠╣",
    "             ╠╣                                                ╠╣",
    "             ╠╣  Program Aborted                               ╠╣",
    "             ╠╣                                                ╠╣",
    "             ╠╬╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦═══════════════╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╦╬╣",
    "             ╚╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╝ Press any Key ╚╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╩╝",
    "",
};

class TerminalTypeEndToEndTest : public EndToEndTest,
                                 public testing::WithParamInterface<const char*> {
  protected:
    void startUnder() { startEditor(std::string("TERM=") + GetParam() + " "); }
};

TEST_P(TerminalTypeEndToEndTest, RulersOfTheBrowseScreenAreWhole) {
    useSample();
    startUnder();
    ASSERT_TRUE(session->waitFor("Pilot Number....... 1 of 8")) << session->screenText();
    EXPECT_EQ(row(3), doubleRuler()) << session->screenText();
    EXPECT_EQ(row(24), doubleRuler()) << session->screenText();
    session->keys({"Space"});
    ASSERT_TRUE(session->waitFor("Pilot Number....... 2 of 8")) << session->screenText();
    EXPECT_EQ(row(3), doubleRuler()) << session->screenText();
    session->keys({"Escape"});
    EXPECT_TRUE(waitForExit(0)) << session->screenText();
}

TEST_P(TerminalTypeEndToEndTest, MissingFileBoxIsWhole) {
    startUnder();
    ASSERT_TRUE(session->waitFor("╝ Press any Key ╚")) << session->screenText();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(row(8 + i), missingFileBox[i]) << "row " << 8 + i;
    session->keys({"x"});
    EXPECT_TRUE(waitForExit(0)) << session->screenText();
}

// xterm's entries have the repeat and the erase; screen's and tmux's neither.
INSTANTIATE_TEST_SUITE_P(Terms, TerminalTypeEndToEndTest,
                         testing::Values("xterm-256color", "xterm", "screen-256color",
                                         "tmux-256color"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (auto& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
