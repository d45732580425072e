#include <gtest/gtest.h>

#include "dos/FatalErrorReport.h"
#include "pc/ScriptedPc.h"

namespace {

const failure::FatalError diskFull(failure::message::diskFull, {0x1A2F, 0x0127});

TEST(FatalErrorReportTest, LineNamesTheMessageModuleAndAddress) {
    EXPECT_EQ(dos::reportLine(diskFull), "Disk full in module ZOLVANE  at address 1A2F:0127");
    EXPECT_EQ(
        dos::reportLine(failure::FatalError(failure::message::illegalFunctionCall, {0xAB, 0xC})),
        "Illegal function call in module ZOLVANE  at address 00AB:000C");
}

TEST(FatalErrorReportTest, OnTheConsoleItPromptsAndWaitsForANewKey) {
    pc::ScriptedPc pc;
    // Keys typed before the report, and in the pause after the prompt, do
    // not answer it; the one typed after the pause does.
    pc.typeText("ab").inPause().typeText("c").later().typeText("d").later().typeText("e");
    bool closed = false;
    pc.video().cursor[0] = {24, 30};
    dos::FatalErrorReport(pc, diskFull, [&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_EQ(pc.pauses.size(), 1u);
    EXPECT_EQ(pc.readKey(true).character, 'e');  // only the answer was consumed
    // Teletype output from the last row scrolls the screen up.
    EXPECT_EQ(pc.rowText(22).substr(0, 49), "Disk full in module ZOLVANE  at address 1A2F:0127");
    EXPECT_EQ(pc.rowText(24).substr(0, 31), "Hit any key to return to system");
    EXPECT_EQ(pc.sounds.back().kind, pc::ScriptedPc::SoundEvent::Silence);
}

TEST(FatalErrorReportTest, RedirectedOutputAwaitsNoKey) {
    for (bool inputConsole : {true, false}) {
        pc::ScriptedPc pc;
        pc.stdoutConsole = inputConsole;
        pc.stdinConsole = !inputConsole;
        dos::FatalErrorReport(pc, diskFull, [] {});
        EXPECT_TRUE(pc.pauses.empty());
        if (!inputConsole) {
            EXPECT_EQ(pc.redirectedOutput,
                      "\r\nDisk full in module ZOLVANE  at address 1A2F:0127\r\n");
        }
    }
}

}  // namespace
