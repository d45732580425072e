#pragma once
#include "app/HallOfFameEditor.h"
#include "cli/Program.h"
#include "dos/FileCalls.h"
#include "pc/Pc.h"

namespace cli {

// The editor's run on a PC, for a platform's runEditor. Inline, so that
// libcli itself holds no PC: only the program that has one compiles this.
inline EditorEnd editOn(pc::Pc& pc, HistoryKeeper& versions) {
    app::HallOfFameEditor editor(pc, dos::FileCalls::system(), versions);
    editor.run();
    EditorEnd end;
    end.reportLine = editor.reportLine();
    end.reportOnScreen = pc.standardOutputIsConsole();
    end.hallOfFameMissing = editor.hallOfFameMissing();
    return end;
}

}  // namespace cli
