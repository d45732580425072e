/*
 * Drives the editor through its screen in a tmux session, then compares the bytes it leaves on
 * disk. One test changes a pilot's name and score and saves; the other tries to save to a file
 * without write permission. Both wait for the expected screen before typing into it, and for the
 * exit status before reading the files.
 */
#include <filesystem>

#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;

constexpr const char* browseFooter = "ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot";

TEST_F(EndToEndTest, EditANameAndAScoreThenSave) {
    useSample();
    startEditor();
    ASSERT_TRUE(session->waitFor("Tomas Vrell"));
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    // Empties the field first, so that the typed name replaces the old one instead of mixing with
    // it.
    session->keys({"C-End"});
    session->type("Zéd Kowa");  // é is in the PC character set
    // Eleven steps down lead from the name to the score.
    for (int i = 0; i < 11; ++i) session->keys({"Down"});
    session->keys({"C-End"});
    session->type("4242");
    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor(browseFooter)) << session->screenText();
    EXPECT_TRUE(session->waitFor("Pilot's Name....... Zéd Kowa"));
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();

    // é is 82h (octal 202) in the PC character set.
    const auto expected =
        testing_support::withNameAndScore(e2e::sampleBytes(), 0, "Z\202d Kowa", 4242);
    // Comparing the whole file also catches a stray change to another pilot's record.
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), expected);
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME.BAK")), e2e::sampleBytes());
}

TEST_F(EndToEndTest, ReadOnlyFileBrowsesAndSavingEndsInTheReport) {
    useSample();
    ASSERT_EQ(chmod(dir.file("HALLFAME").c_str(), 0444), 0);
    // Root ignores permission bits: run as an unprivileged user.
    startEditor("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    session->keys({"Space"});
    ASSERT_TRUE(session->waitFor("Ines Marlowe"));
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot"));
    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor("Path/File access error in module ZOLVANE  at address "))
        << session->screenText();
    // Even after the refused save the program must end with status 0, answerReport's default.
    ASSERT_TRUE(answerReport("q")) << session->screenText();
    EXPECT_EQ(testing_support::readBytes(dir.file("HALLFAME")), e2e::sampleBytes());
    EXPECT_EQ(e2e::readText(dir.file("err.txt")),
              "hofedit: Path/File access error in module ZOLVANE  at address 1A2F:0127: "
              "'HALLFAME' is read-only, so the pilot was not saved; make the file writable, then "
              "save the pilot again\n");
}

}  // namespace
