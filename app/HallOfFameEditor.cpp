#include "app/HallOfFameEditor.h"

#include "app/ColorPairs.h"
#include "app/EditForm.h"
#include "app/RepeatedText.h"
#include "app/StartUpFiles.h"
#include "dos/FatalErrorReport.h"
#include "pc/Cp437.h"

namespace app {

namespace {

constexpr std::string_view browseFooter =
    " ESC - Return to Dos   E - Edit   SPACEBAR - Next Pilot ";
constexpr int footerRow = 25;
constexpr int footerColumn = 12;

std::string boxRow(std::string_view inside) {
    return "╠╣" + std::string(inside) + "╠╣";
}

}  // namespace

HallOfFameEditor::HallOfFameEditor(pc::Pc& pc, dos::FileCalls& calls, VersionKeeper& versions,
                                   SaveLog& saves, EditorWatcher& watcher)
    : pc_(pc), console_(pc), video_(pc.video()), state_(calls), browseScreen_(state_, console_) {
    state_.versions = &versions;
    state_.saves = &saves;
    state_.watcher = &watcher;
}

int HallOfFameEditor::run() {
    try {
        startUp();
    } catch (const failure::FatalError& error) {
        // The report ends the program; the backup is finished first. No field
        // is edited any more.
        state_.watched = {};
        state_.watcher->shows(state_.watched);
        state_.startBackup.finish();
        reportLine_ = dos::FatalErrorReport(pc_, error, [this] { state_.file.close(); });
        failure_ = error;
    }
    return 0;
}

void HallOfFameEditor::startUp() {
    console_.clearScreen();
    if (!hallOfFamePresent()) {
        hallOfFameMissing_ = true;
        showMissingFileBox();
        waitForKey();
        exitSequence();
        return;
    }
    // Before the backup: a second editor on the file must not replace the
    // backup the first one made of it.
    state_.file.lock(hallOfFamePath_);
    makeBackup();
    setColors(console_, labelColors);
    console_.clearScreen();
    state_.file.open(hallOfFamePath_);
    state_.recordPosition = PilotRecord::filePosition(1);
    state_.pilotNumber = 0;
    browseScreen_.drawStaticScreen();
    browse();
}

bool HallOfFameEditor::hallOfFamePresent() {
    const auto found = findHallOfFame();
    if (!found) return false;
    hallOfFamePath_ = *found;
    return true;
}

void HallOfFameEditor::showMissingFileBox() {
    const std::string blank(48, ' ');
    const std::string lines[] = {
        "╔" + repeated("╦", 50) + "╗",
        "╠╬" + repeated("╩", 48) + "╬╣",
        boxRow(blank),
        boxRow("  Skyreachvanguard Hall of Fame Editor - ERROR  "),
        boxRow(blank),
        boxRow("     Hall of Fame File (HALLFAME) Not Found !!  "),
        boxRow(blank),
        boxRow("  Program Aborted" + std::string(31, ' ')),
        boxRow(blank),
        "╠╬" + repeated("╦", 16) + repeated("═", 15) + repeated("╦", 17) + "╬╣",
        "╚" + repeated("╩", 16) + "╝ Press any Key ╚" + repeated("╩", 17) + "╝",
    };
    console_.setCursor(8, 1);
    for (const auto& line : lines)
        console_.printText(std::string(13, ' ') + pc::utf8ToCp437(line), true);
}

void HallOfFameEditor::makeBackup() {
    console_.setColor(0, 0);
    console_.clearScreen();
    // Made aside, so that the first frame does not wait for the disk. The
    // backup replaces the last one; the version kept first is never replaced.
    // Both read the file found now, whatever happens to its name meanwhile.
    std::function<void()> keep =
        state_.versions->keepLater(hallOfFamePath_, state_.file.lockedFile());
    std::function<bool()> backUp = backUpHallOfFameLater(hallOfFamePath_, state_.file.lockedFile());
    state_.startBackup.start([keep = std::move(keep), backUp = std::move(backUp)] {
        keep();
        // A failed copy goes unnoticed: the program carries on with the file as it is.
        backUp();
    });
}

void HallOfFameEditor::browse() {
    for (;;) {
        ++state_.pilotNumber;
        if (state_.pilotNumber > PilotRecord::pilotCount) {
            state_.pilotNumber = 1;
            state_.recordPosition = PilotRecord::filePosition(1);
        }
        browseScreen_.showPilot();
        for (;;) {
            tellBrowsing();
            showBrowseFooter();
            const std::string key = waitForKey();
            if (key.size() == 1 && (key[0] == 'E' || key[0] == 'e')) {
                EditForm(pc_, state_, console_, video_, browseScreen_).run();
                continue;
            }
            if (key == "\x1B") {
                state_.watched = {};
                state_.watcher->shows(state_.watched);
                exitSequence();
                return;
            }
            if (key == " ") {
                state_.recordPosition += PilotRecord::size;
                break;
            }
        }
    }
}

void HallOfFameEditor::showBrowseFooter() {
    // After a key that changed nothing, or the next pilot, the footer is
    // there still: its row unwritten since, in the colours it would be printed in.
    if (footerShown_.known && console_.rowWrites(footerRow) == footerShown_.rowWrites &&
        console_.attribute() == footerShown_.attribute) {
        console_.setCursor(footerRow, footerColumn + static_cast<int>(browseFooter.size()));
        return;
    }
    console_.setCursor(footerRow, footerColumn);
    console_.printText(browseFooter, false);
    footerShown_ = {true, console_.rowWrites(footerRow), console_.attribute()};
}

void HallOfFameEditor::tellBrowsing() {
    if (state_.watcher == &EditorWatcher::none()) return;
    state_.watched = {};
    state_.watched.screen = EditorWatcher::Screen::browse;
    state_.watched.pilotNumber = state_.pilotNumber;
    state_.watcher->shows(state_.watched);
}

std::string HallOfFameEditor::waitForKey() {
    for (;;) {
        std::string key = console_.readKey();
        if (!key.empty()) return key;
        console_.idleUntilKey();
    }
}

void HallOfFameEditor::exitSequence() {
    state_.startBackup.finish();
    state_.file.close();
    console_.clearScreen();
}

}  // namespace app
