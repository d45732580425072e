#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/BrowseScreen.h"
#include "app/EditorState.h"
#include "app/EditorWatcher.h"
#include "app/SaveLog.h"
#include "app/VersionKeeper.h"
#include "dos/FileCalls.h"
#include "failure/FatalError.h"
#include "pc/Pc.h"
#include "screen/DirectVideo.h"
#include "screen/TextConsole.h"

namespace app {

// The program as a whole: presence check, backup, the browse loop, and the
// fatal report when something fails. Runs in the current directory; versions
// is told when the file's contents are worth keeping, saves of each save,
// watcher of the screen, the pilot and the field the editor is at.
class HallOfFameEditor {
  public:
    explicit HallOfFameEditor(pc::Pc& pc, dos::FileCalls& calls = dos::FileCalls::system(),
                              VersionKeeper& versions = VersionKeeper::none(),
                              SaveLog& saves = SaveLog::none(),
                              EditorWatcher& watcher = EditorWatcher::none());

    // The exit code: 0 on every path.
    int run();
    // The report line when the run ended through the fatal error report.
    const std::string& reportLine() const { return reportLine_; }
    // Whether the run ended at the box that says HALLFAME is not there.
    bool hallOfFameMissing() const { return hallOfFameMissing_; }
    // The failure the run ended with, if any, with what is known of its cause.
    const std::optional<failure::FatalError>& failure() const { return failure_; }
    // The file as found ("hallfame" where that is its name), empty when none was.
    const std::string& hallOfFamePath() const { return hallOfFamePath_; }
    // The file that was opened: its size then, and as the saves left it.
    const HallOfFameFile& file() const { return state_.file; }

  private:
    void startUp();
    bool hallOfFamePresent();
    void showMissingFileBox();
    void makeBackup();
    void browse();
    void tellBrowsing();
    void showBrowseFooter();
    std::string waitForKey();
    void exitSequence();

    pc::Pc& pc_;
    screen::TextConsole console_;
    screen::DirectVideo video_;
    EditorState state_;
    BrowseScreen browseScreen_;
    std::string hallOfFamePath_;
    std::string reportLine_;
    std::optional<failure::FatalError> failure_;
    bool hallOfFameMissing_ = false;
    // The browse footer's row as it was last printed: its write count and colours.
    struct FooterShown {
        bool known = false;
        uint32_t rowWrites = 0;
        uint8_t attribute = 0;
    } footerShown_;
};

}  // namespace app
