#include "app/SavePilot.h"

namespace app {

void SavePilot(EditorState& state) {
    // Built aside, so that a failing conversion leaves the record as it was.
    const PilotRecord record = recordFromForm(state.form);
    state.record = record;
    state.file.writeRecord(state.recordPosition, state.record);
}

}  // namespace app
