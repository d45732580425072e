// What the editor tells its watcher: the screen, the pilot, and the field
// being edited with its label, its place and its text as it began.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "TempDir.h"
#include "app/HallOfFameEditor.h"
#include "dos/FileCalls.h"
#include "pc/ScriptedPc.h"

namespace {

using app::EditorWatcher;
using testing_support::TempDir;

// Each state as "screen pilot [changed] [field label@row,column+width 'text' shapes]".
std::string describe(const EditorWatcher::State& state) {
    static const char* const screens[] = {"other", "browse", "form"};
    std::string text = screens[static_cast<int>(state.screen)];
    if (state.screen != EditorWatcher::Screen::other)
        text += " " + std::to_string(state.pilotNumber);
    if (state.formChanged) text += " changed";
    if (!state.editing) return text;
    const EditorWatcher::Field& field = state.field;
    char shapes[16];
    std::snprintf(shapes, sizeof shapes, "%04X/%04X", field.overwriteCursor, field.insertCursor);
    return text + " " + std::to_string(field.number) + " " + field.label + "@" +
           std::to_string(field.row) + "," + std::to_string(field.column) + "+" +
           std::to_string(field.width) + " '" + field.text + "' " + shapes;
}

TEST(EditorWatcherTest, HearsOfEachScreenPilotAndFieldAsTheEditorGoes) {
    struct Watcher : EditorWatcher {
        void shows(const State& state) override { told.push_back(describe(state)); }
        std::vector<std::string> told;
    } watcher;
    TempDir dir;
    testing_support::writeBytes(dir.file("HALLFAME"),
                                testing_support::hallOfFame({testing_support::recordBytes(
                                    std::string("ZED\0", 4), 5000, 300, 3, 0x15, 2, 1)}));
    pc::ScriptedPc pc;
    pc.later().typeText("x");        // no key of the browse screen
    pc.later().typeText("e");        // the form: the name
    pc.later().type(pc::Key::Down);  // the rank
    pc.later().typeText("4");
    pc.later().type(pc::Key::Down);  // the rank changed; retired
    pc.later().type(pc::Key::Esc);   // every change dropped
    pc.later().typeText(" ");        // pilot 2
    pc.later().type(pc::Key::Esc);
    {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc, dos::FileCalls::system(), app::VersionKeeper::none(),
                                     app::SaveLog::none(), watcher);
        EXPECT_EQ(editor.run(), 0);
    }
    const std::string name = "ZED" + std::string(19, ' ');
    EXPECT_EQ(watcher.told, (std::vector<std::string>{
                                "browse 1",
                                "browse 1",
                                "form 1 1 Pilot's Name@4,24+22 '" + name + "' 0607/0407",
                                "form 1 2 Rank@5,24+1 '3' 0607/0407",
                                "form 1 changed 3 Retired@8,24+1 '0' 0607/0407",
                                "browse 1",
                                "browse 2",
                                "other",
                            }));
}

// A save the disk refuses ends in the report: the watcher hears that no field
// is edited any more.
TEST(EditorWatcherTest, HearsThatTheFormIsLeftForTheReport) {
    struct Watcher : EditorWatcher {
        void shows(const State& state) override { told.push_back(describe(state)); }
        std::vector<std::string> told;
    } watcher;
    struct FullDisk : dos::FileCalls {
        ssize_t pwrite(int, const void*, size_t, off_t) override {
            errno = ENOSPC;
            return -1;
        }
    } calls;
    TempDir dir;
    testing_support::writeBytes(dir.file("HALLFAME"), testing_support::hallOfFame({}));
    pc::ScriptedPc pc;
    pc.later().typeText("e");
    pc.later().type(pc::Key::F1);
    pc.later().type(pc::Key::Esc);  // for the report's prompt
    {
        testing_support::ScopedChdir in(dir.path());
        app::HallOfFameEditor editor(pc, calls, app::VersionKeeper::none(), app::SaveLog::none(),
                                     watcher);
        EXPECT_EQ(editor.run(), 0);
        EXPECT_TRUE(editor.failure().has_value());
    }
    ASSERT_GE(watcher.told.size(), 2u);
    EXPECT_EQ(watcher.told[watcher.told.size() - 2].substr(0, 8), "form 1 1");
    EXPECT_EQ(watcher.told.back(), "other");
}

}  // namespace
