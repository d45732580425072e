#pragma once
#include <functional>
#include <string>

namespace app {

// Told each time the file's contents are worth keeping as a version: before
// the start's backup and after each save. Where and how they are kept is not
// the editor's business; a keeper that fails says so itself, later.
class VersionKeeper {
  public:
    virtual ~VersionKeeper() = default;
    virtual void keep(const std::string& hallOfFamePath) = 0;
    // The same in two steps, for a keep made aside: the file is read now, and
    // what was read is kept when the step returned is run (on any thread, once).
    virtual std::function<void()> keepLater(const std::string& hallOfFamePath) {
        keep(hallOfFamePath);
        return [] {};
    }

    // Keeps nothing.
    static VersionKeeper& none() {
        static struct : VersionKeeper {
            void keep(const std::string&) override {}
        } keeper;
        return keeper;
    }
};

}  // namespace app
