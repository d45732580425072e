// Answers that the terminal gives to other programs' queries (a colour, a
// setting) arriving while the editor runs: they are no keys.
#include <fstream>
#include <string>

#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;

// An OSC answer (the background colour, ended by ST; its 'e' would open the
// form), another ended by BEL, and a DCS answer (a setting).
const std::string answers =
    "\x1B]11;rgb:1e1e/1e1e/1e1e\x1B\\\x1B]10;rgb:eeee/eeee/eeee\a\x1BP1$r0;1m\x1B\\";

class TerminalAnswersTest : public EndToEndTest {
  protected:
    // The answers reach the program as the terminal writes them: in one go.
    void answer() {
        std::ofstream(dir.file("answers.bin"), std::ios::binary) << answers;
        session->tmux({"load-buffer", dir.file("answers.bin")});
        session->tmux({"paste-buffer", "-t", "0"});
    }
};

TEST_F(TerminalAnswersTest, LateAnswersChangeNothingInTheBrowseScreenOrTheForm) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    answer();
    // Still the browse screen: Space shows the next pilot.
    session->keys({"Space"});
    ASSERT_TRUE(session->waitFor("Pilot Number....... 2 of 8")) << session->screenText();
    EXPECT_EQ(row(5).substr(0, 46), "    Pilot's Name....... Ines Marlowe          ");
    EXPECT_NE(session->screenText().find("SPACEBAR - Next Pilot"), std::string::npos);

    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    answer();
    // Saved after the answers: the record is as it was, the form shows it unchanged.
    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
    EXPECT_EQ(row(5).substr(0, 46), "    Pilot's Name....... Ines Marlowe          ");
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
}

}  // namespace
