/*
 * Runs the hall of fame editor on a PC and gathers in an EditorEnd what is to be said afterwards.
 */
#include "program/EditorRun.h"

#include "app/HallOfFameEditor.h"
#include "dos/FileCalls.h"
#include "program/SavedPilots.h"

namespace program {

void editOn(pc::Pc& pc, HistoryKeeper& versions, EditorEnd& end) {
    // Writes straight into end.saved, so the saves made so far are there even if run() never
    // returns; the fields below are filled only after it.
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

EditorEnd editOn(pc::Pc& pc, HistoryKeeper& versions) {
    EditorEnd end;
    editOn(pc, versions, end);
    return end;
}

}  // namespace program
