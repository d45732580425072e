#pragma once
#include "app/PilotRecord.h"

namespace app {

// Told of each pilot that F1 has written to the disk, with the record as it
// was written. What is said of the saves, and where, is not the editor's
// business.
class SaveLog {
  public:
    virtual ~SaveLog() = default;
    virtual void saved(int pilotNumber, const PilotRecord& record) = 0;

    // Notes nothing.
    static SaveLog& none() {
        static struct : SaveLog {
            void saved(int, const PilotRecord&) override {}
        } log;
        return log;
    }
};

}  // namespace app
