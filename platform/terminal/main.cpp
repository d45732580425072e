// hofedit: the command line (program/Program.h) on the terminal PC.
#include "app/BrowseScreen.h"
#include "app/PilotForm.h"
#include "posix/PendingTemporary.h"
#include "program/EditorRun.h"
#include "program/Program.h"
#include "terminal/Signals.h"
#include "terminal/TerminalPc.h"

namespace {

// The smallest window the editor is of use in: the widest field (the name)
// with its label, and a marked edge on either side; its row, and a marked
// edge above and below. A smaller one shows a notice that Esc leaves.
constexpr terminal::TerminalSize smallestView{app::BrowseScreen::valueColumn +
                                                  static_cast<int>(app::PilotForm::nameWidth) -
                                                  app::BrowseScreen::labelColumn + 2,
                                              3};

class TerminalPlatform final : public program::Platform {
  public:
    program::EditorEnd runEditor(const cli::Options& options,
                                 program::HistoryKeeper& versions) override {
        try {
            auto pc = terminal::TerminalPc::openControllingTerminal(options.sound, options.colours);
            pc->setSmallestView(smallestView);
            const std::string notice = pc->fallbackNotice();
            program::EditorEnd end;
            // pc goes out of scope on return: the terminal is restored before anything more is
            // said.
            try {
                program::editOn(*pc, versions, end);
            } catch (const terminal::TerminationRequested& termination) {
                end.signal = termination.signal;
            }
            end.notice = notice;
            return end;
        } catch (const terminal::NoTerminal& error) {
            throw program::NoScreen(error.what());
        }
    }

    void endBySignal(int signal) override { terminal::raiseWithDefaultAction(signal); }

    void runImport(const std::function<void()>& import) override {
        // Ended by a signal during the backup, the import leaves no copy behind.
        const posix::TemporaryRemovedOnSignal removedOnSignal;
        import();
    }
};

}  // namespace

int main(int argc, char** argv) {
    terminal::ignoreFileSizeLimitSignal();
    TerminalPlatform platform;
    return program::runProgram(argc, argv, platform);
}
