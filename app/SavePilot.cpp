#include "app/SavePilot.h"

namespace app {

void SavePilot(EditorState& state) {
    // Built aside, so that a failing conversion leaves the record as it was.
    const PilotRecord record = recordFromForm(state.form);
    state.record = record;
    // The backup is a copy of the file as it was found.
    state.startBackup.finish();
    state.file.writeRecord(state.recordPosition, state.record);
}

}  // namespace app
