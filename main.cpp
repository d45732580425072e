// hofedit: the command line (cli/Program.h) on the terminal PC.
#include "app/BrowseScreen.h"
#include "app/PilotForm.h"
#include "cli/EditorRun.h"
#include "cli/Program.h"
#include "posix/PendingTemporary.h"
#include "terminal/Signals.h"
#include "terminal/TerminalPc.h"

namespace {

// The switch has no default label, so a compiler that checks enum switches can point out a choice
// without a case. Automatic leaves the switch and shares the final return with any value that has
// no case.
terminal::SoundChoice terminalSound(cli::Sound sound) {
    switch (sound) {
        case cli::Sound::speaker:
            return terminal::SoundChoice::speaker;
        case cli::Sound::bell:
            return terminal::SoundChoice::bell;
        case cli::Sound::off:
            return terminal::SoundChoice::off;
        case cli::Sound::automatic:
            break;
    }
    return terminal::SoundChoice::automatic;
}

// Built like terminalSound, with automatic as the answer for whatever the cases do not return.
terminal::ColourChoice terminalColours(cli::Colours colours) {
    switch (colours) {
        case cli::Colours::pc:
            return terminal::ColourChoice::pc;
        case cli::Colours::terminal:
            return terminal::ColourChoice::terminal;
        case cli::Colours::automatic:
            break;
    }
    return terminal::ColourChoice::automatic;
}

// The smallest window the editor is of use in: the widest field (the name)
// with its label, and a marked edge on either side; its row, and a marked
// edge above and below. A smaller one shows a notice that Esc leaves.
constexpr terminal::TerminalSize smallestView{app::BrowseScreen::valueColumn +
                                                  static_cast<int>(app::PilotForm::nameWidth) -
                                                  app::BrowseScreen::labelColumn + 2,
                                              3};

class TerminalPlatform final : public cli::Platform {
  public:
    cli::EditorEnd runEditor(const cli::Options& options, cli::HistoryKeeper& versions) override {
        try {
            auto pc = terminal::TerminalPc::openControllingTerminal(
                terminalSound(options.sound), terminalColours(options.colours));
            pc->setSmallestView(smallestView);
            const std::string notice = pc->fallbackNotice();
            cli::EditorEnd end;
            // pc goes out of scope on return: the terminal is restored before anything more is
            // said.
            try {
                cli::editOn(*pc, versions, end);
            } catch (const terminal::TerminationRequested& termination) {
                end.signal = termination.signal;
            }
            end.notice = notice;
            return end;
        } catch (const terminal::NoTerminal& error) {
            throw cli::NoScreen(error.what());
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
    // Comes first, so the setting covers everything the program does.
    terminal::ignoreFileSizeLimitSignal();
    TerminalPlatform platform;
    return cli::runProgram(argc, argv, platform);
}
