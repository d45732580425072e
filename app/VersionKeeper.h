#pragma once
#include <functional>
#include <optional>
#include <string>

#include "dos/FileIdentity.h"

namespace app {

// Told each time the file's contents are worth keeping as a version: before
// the start's backup and after each save. Where and how they are kept is not
// the editor's business; a keeper that fails says so itself, later.
class VersionKeeper {
  public:
    virtual ~VersionKeeper() = default;
    // Given the file expected (the one saved into), a name that leads to
    // another file now is not read.
    virtual void keep(const std::string& hallOfFamePath,
                      std::optional<dos::FileIdentity> expected) = 0;
    // The same in two steps, for a keep made aside: the file is read now, and
    // what was read is kept when the step returned is run (on any thread,
    // once). Given the file expected (the one locked), a name that leads to
    // another file now is not read.
    virtual std::function<void()> keepLater(const std::string& hallOfFamePath,
                                            std::optional<dos::FileIdentity> expected) {
        keep(hallOfFamePath, expected);
        return [] {};
    }

    // Told around a run of writes that must be whole (an import's records),
    // after the version before them is kept: should the program be killed
    // between them (SIGKILL, a power cut), the history can tell so later.
    virtual void writesBegin() {}
    virtual void writesEnded() {}

    // Keeps nothing.
    static VersionKeeper& none() {
        static struct : VersionKeeper {
            void keep(const std::string&, std::optional<dos::FileIdentity>) override {}
        } keeper;
        return keeper;
    }
};

}  // namespace app
