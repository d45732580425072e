#pragma once
#include <cstdint>

#include "app/BackgroundStep.h"
#include "app/EditorWatcher.h"
#include "app/HallOfFameFile.h"
#include "app/PilotForm.h"
#include "app/PilotRecord.h"
#include "app/SaveLog.h"
#include "app/VersionKeeper.h"

namespace app {

// The long-lived values the editor's operations share, in place of globals:
// the open file, the pilot on screen and where its record lies, and who
// keeps the file's versions.
struct EditorState {
    explicit EditorState(dos::FileCalls& calls = dos::FileCalls::system()) : file(calls) {}

    HallOfFameFile file;
    PilotRecord record;
    PilotForm form;
    int16_t pilotNumber = 0;     // 1-8 once a pilot is shown
    int32_t recordPosition = 3;  // 1-based: 3 + 32 * (pilotNumber - 1)
    VersionKeeper* versions = &VersionKeeper::none();
    SaveLog* saves = &SaveLog::none();
    // Who is told which screen, pilot and field the editor is at, and what it told last.
    EditorWatcher* watcher = &EditorWatcher::none();
    EditorWatcher::State watched;
    // The start's version and backup, made aside; finished before the file is
    // first written.
    BackgroundStep startBackup;
};

}  // namespace app
