#pragma once
#include "app/HallOfFameEditor.h"
#include "cli/Program.h"
#include "cli/SavedPilots.h"
#include "dos/FileCalls.h"
#include "pc/Pc.h"

namespace cli {

// The editor's run on a PC, for a platform's runEditor. Inline, so that
// libcli itself holds no PC: only the program that has one compiles this.
// Each save is noted in end as it is made, so that a run a signal ends
// still says what it saved.
inline void editOn(pc::Pc& pc, HistoryKeeper& versions, EditorEnd& end) {
    SavedPilots saves(end.saved);
    app::HallOfFameEditor editor(pc, dos::FileCalls::system(), versions, saves);
    editor.run();
    end.reportLine = editor.reportLine();
    end.reportOnScreen = pc.standardOutputIsConsole();
    end.failure = editor.failure();
    end.hallOfFameMissing = editor.hallOfFameMissing();
    end.hallOfFamePath = editor.hallOfFamePath();
    end.sizeWhenOpened = editor.file().sizeWhenOpened();
    end.size = editor.file().size();
}

inline EditorEnd editOn(pc::Pc& pc, HistoryKeeper& versions) {
    EditorEnd end;
    editOn(pc, versions, end);
    return end;
}

}  // namespace cli
