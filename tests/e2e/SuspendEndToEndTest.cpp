// Ctrl-Z, the terminal's suspend character, stops the editor as a stop from
// outside does, on the browse screen and in the form; after fg the screen is
// back as it was, the form's contents kept. Ctrl-C stays a key.
#include <string>

#include "../emulators/PcScreen.h"
#include "EndToEnd.h"
#include "RecordBytes.h"

namespace {

using e2e::EndToEndTest;

class SuspendTest : public EndToEndTest {
  protected:
    // The pane's cells where they differ from the scripted PC's screen.
    std::vector<std::string> differencesFrom(const emulators::PcScreen& expected) {
        std::vector<std::string> differences;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string text;
            for (const auto& line : session->screen(true)) text += line + "\n";
            differences =
                emulators::cellDifferences(emulators::parseAnsiScreen(text), expected, false);
            if (differences.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return differences;
    }

    // Ctrl-Z: the shell's prompt comes back on its own screen; fg brings the
    // editor back.
    void suspendAndContinue() {
        session->keys({"C-z"});
        ASSERT_TRUE(session->waitFor("MARK-BEFORE-EDITOR")) << session->screenText();
        ASSERT_TRUE(session->waitFor("Stopped")) << session->screenText();
        session->command("fg");
    }
};

TEST_F(SuspendTest, CtrlZStopsTheEditorAndFgBringsItBack) {
    useSample();
    session = std::make_unique<testing_support::TmuxSession>(dir.path(), columns, rows);
    // The editor alone on its command line, so that the shell waits for it again after fg.
    session->command("echo MARK-BEFORE-EDITOR");
    session->command(testing_support::shellQuote(e2e::binary) + " " + testing_support::quietSound +
                     " 2>err.txt");
    const auto browse = [](pc::ScriptedPc& pc) { pc.type(pc::Key::Space); };
    session->keys({"Space"});
    ASSERT_TRUE(differencesFrom(emulators::pcScreenAfter(e2e::sampleBytes(), browse)).empty());

    suspendAndContinue();
    auto differences = differencesFrom(emulators::pcScreenAfter(e2e::sampleBytes(), browse));
    ASSERT_TRUE(differences.empty()) << differences.front() << "\n" << session->screenText();

    // In the form, with a change typed: kept across the stop. Ctrl-C beeps in
    // the field and changes nothing.
    session->keys({"e", "C-End"});
    session->type("Zed");
    session->keys({"C-c"});
    const auto form = [](pc::ScriptedPc& pc) {
        pc.type(pc::Key::Space).type(pc::Key::E).type(pc::Key::End, {.ctrl = true});
        pc.typeText("Zed").type(pc::Key::C, {.ctrl = true});
    };
    ASSERT_TRUE(differencesFrom(emulators::pcScreenAfter(e2e::sampleBytes(), form)).empty());
    suspendAndContinue();
    differences = differencesFrom(emulators::pcScreenAfter(e2e::sampleBytes(), form));
    ASSERT_TRUE(differences.empty()) << differences.front() << "\n" << session->screenText();

    session->keys({"F1"});
    ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
    session->keys({"Escape"});
    // The shell's screen again before it is typed at: the editor would read the line.
    ASSERT_TRUE(session->waitForGone("SPACEBAR - Next Pilot")) << session->screenText();
    session->command("echo \"exit-status=$?\"");
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    const auto saved = testing_support::readBytes(dir.file("HALLFAME"));
    EXPECT_NE(saved, e2e::sampleBytes());
    // Pilot 2's name begins with what was typed; the rest of the file is as it was.
    ASSERT_GE(saved.size(), 37u);
    EXPECT_EQ(std::string(saved.begin() + 34, saved.begin() + 37), "Zed");
}

}  // namespace
