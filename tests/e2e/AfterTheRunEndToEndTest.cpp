// What hofedit says on standard error once the terminal is back: each pilot
// saved, and a file shorter than a hall of fame (a report's cause is told
// beside each failure's test). The screens themselves stay as they were.
#include <regex>
#include <string>

#include "EndToEnd.h"
#include "QuietSound.h"
#include "RecordBytes.h"
#include "TmuxSession.h"

namespace {

using e2e::EndToEndTest;

constexpr const char* browseFooter = "ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot";
constexpr const char* utf8 = "LC_ALL=C.UTF-8 ";

std::string said(const testing_support::TempDir& dir) {
    return e2e::readText(dir.file("err.txt"));
}

TEST_F(EndToEndTest, EachSavedPilotIsToldOnceTheTerminalIsBack) {
    useSample();
    startEditor(utf8);
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    session->keys({"C-End"});
    session->type("Zéd");
    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    // Pilot 2's form is left with Esc: nothing saved of it.
    session->keys({"Space"});
    ASSERT_TRUE(session->waitFor("Ines Marlowe")) << session->screenText();
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    EXPECT_EQ(said(dir), "") << "nothing is said while the editor runs";
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_TRUE(std::regex_match(
        said(dir), std::regex("hofedit: saved pilot 1 \\(Zéd\\) at [0-2][0-9]:[0-5][0-9]\n")))
        << said(dir);
}

TEST_F(EndToEndTest, NothingSavedIsNothingSaid) {
    useSample();
    startEditor(utf8);
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(said(dir), "");
}

// A short file opens as the game's would, and the player is told after.
TEST_F(EndToEndTest, AShortFileOpensAndIsToldAfterTheRun) {
    const auto sample = e2e::sampleBytes();
    testing_support::writeBytes(dir.file("HALLFAME"), {sample.begin(), sample.begin() + 10});
    startEditor(utf8);
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    EXPECT_EQ(said(dir), "");
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(said(dir),
              "hofedit: HALLFAME is 10 bytes; a full hall of fame is 258 (pilots 1–8 from offset "
              "2); what is missing reads as zeros\n");
}

}  // namespace
