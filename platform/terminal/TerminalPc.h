#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "native/NativePc.h"
#include "pc/Pc.h"
#include "posix/FileDescriptor.h"
#include "terminal/BellSink.h"
#include "terminal/KeyDecoder.h"
#include "terminal/RawMode.h"
#include "terminal/ScreenRenderer.h"
#include "terminal/Signals.h"
#include "terminal/SoundChoice.h"
#include "terminal/TerminalModes.h"
#include "terminal/Terminfo.h"

namespace terminal {

// There is no terminal to run on (no controlling terminal, or not a terminal).
struct NoTerminal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// SIGTERM, SIGHUP or SIGINT arrived, or the terminal hung up (reported as
// SIGHUP). Thrown by the wait that notices it. Not derived from std::exception
// so that no handler of program errors takes it: the top level lets the
// TerminalPc restore the terminal, then calls raiseWithDefaultAction(signal).
struct TerminationRequested {
    int signal;
};

// The stand-in PC on a real terminal: video page 0 is shown on it, and its
// key bytes become PC keys. While the object lives the terminal is in raw
// mode on the alternate screen; restore() or the destructor put it back.
class TerminalPc final : public native::NativePc {
  public:
    // How long a lone ESC waits for the rest of a sequence before it counts
    // as Esc, unless ESCDELAY (milliseconds, as curses reads it) says otherwise.
    static constexpr std::chrono::milliseconds escTimeout{50};
    // Once keys come in the keyboard protocol's forms, none waits on the
    // timeout (Esc comes whole), so a sequence split by a slow link is given
    // at least this long.
    static constexpr std::chrono::milliseconds protocolTimeout{1000};

    // The Esc timeout an ESCDELAY value asks for: a number of milliseconds
    // (at most a minute); the default for none or anything else.
    static std::chrono::milliseconds escTimeoutFrom(const char* escDelay);

    // The process's controlling terminal (/dev/tty), so that redirected
    // standard streams do not matter. Throws NoTerminal.
    // Its sounds go where `sound` says, its colours are whose `colours` says.
    static std::unique_ptr<TerminalPc> openControllingTerminal(
        SoundChoice sound = SoundChoice::bell, ColourChoice colours = ColourChoice::automatic);

    // A terminal that is already open; the caller keeps it open for the life
    // of the object and closes it. The terminal type (for its key strings and
    // keypad mode) comes from $TERM unless named. Throws NoTerminal when fd
    // is not a terminal or hangs up while being set up.
    explicit TerminalPc(int terminalFd, SoundChoice sound = SoundChoice::bell,
                        ColourChoice colours = ColourChoice::automatic);
    TerminalPc(int terminalFd, const char* terminalName, SoundChoice sound = SoundChoice::bell,
               ColourChoice colours = ColourChoice::automatic);
    ~TerminalPc() override;
    TerminalPc(const TerminalPc&) = delete;
    TerminalPc& operator=(const TerminalPc&) = delete;

    // Puts the terminal back as it was found (modes, settings, signal
    // dispositions). Idempotent; after it nothing more is drawn.
    void restore() noexcept;
    // What to say on standard error after the terminal is restored when no
    // terminfo entry was found for it; empty otherwise.
    std::string fallbackNotice() const { return renderer_.output().fallbackNotice(); }
    // The smallest window the program is of use in: a smaller one shows the
    // notice, which keys do not pass, Esc's excepted. By default the PC's
    // whole screen; any window between shows the part that holds the cursor.
    void setSmallestView(TerminalSize size) { renderer_.setSmallestView(size); }
    // Esc keys the program is handed on its way out after Esc at the notice,
    // one each time it looks for a key and finds none: enough for the deepest
    // way out (a form's field, its screen, a report of a failure on the way).
    static constexpr int escapesToLeave = 4;

    // pc::Pc
    bool standardInputIsConsole() const override;
    bool standardOutputIsConsole() const override;

  protected:
    void discardPendingInput() override;
    void writeRedirectedOutput(std::string_view text) override;

  private:
    TerminalPc(int terminalFd, const char* terminalName, const std::optional<Terminfo>& entry,
               SoundChoice sound, ColourChoice colours);
    void enterTerminal();
    void leaveTerminal() noexcept;
    void stopForJobControl();
    void serviceSignals();
    // fresh: read even where the terminal was read dry since the last wait.
    void readAvailableInput(bool fresh);
    void decodeInput();
    // A key typed while the notice hides the screen is dropped: it would act
    // unseen. Esc there leaves the program; the suspend key stops it anywhere.
    void takeKey(pc::BiosKey key);
    void dropKey(pc::BiosKey key);  // the notice's part of takeKey
    void handOnEscapes();
    void askForRoom();
    void noticeSize(TerminalSize size);
    std::string windowSizeBack() const;
    void noticeAnswers();
    void useKeyboardProtocol();
    Clock::duration sequenceTimeout() const;
    // native::NativePc: the one wait loop, calling these; input is read in
    // every wait, so that the Esc timeout holds while sound plays.
    friend class native::NativePc;
    void waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) override;
    void takeInput(bool looking) override;
    std::optional<Clock::time_point> nextWake(Clock::time_point now) const override;
    bool mayWake() const { return decoder_.waiting(); }
    void sleepUpTo(std::optional<std::chrono::milliseconds> longest) override;
    void flushFrame() override;
    void ringBell();
    // While the terminal is ours its descriptor is known not to block.
    bool nonBlockingNow() const { return active_ && fileFlags_ != -1; }
    void writeTerminal(std::string_view bytes);
    void writeQuietly(std::string_view bytes) noexcept;
    void endIfTerminationRequested();
    [[noreturn]] void endBySignal(int signal);
    [[noreturn]] void hangUp();

    int fd_;
    posix::FileDescriptor owned_;
    RawMode raw_;
    SignalHandlers signals_;
    TerminalModes modes_;
    ScreenRenderer renderer_;
    std::string frameBuffer_;
    KeyDecoder decoder_;
    BellSink bell_;
    std::unique_ptr<sound::ToneSink> sound_;  // picked once, from the user's choice
    bool active_ = false;
    bool ending_ = false;            // a termination is under way
    int fileFlags_ = -1;             // of the terminal's descriptor, as found
    bool inputDrained_ = false;      // read dry, and no wait has seen more since
    bool inputPromised_ = false;     // a wait saw the terminal readable
    bool inputFed_ = false;          // the decoder was fed since its keys were last taken
    Clock::time_point drainedAt_{};  // when a read last took all there was
    static constexpr std::chrono::milliseconds freshRead{1};
    bool wakeReadable_ = false;  // a wait saw the signals' wake-up pipe readable
    bool bellPending_ = false;
    bool protocolAsked_ = false;
    bool protocolOn_ = false;
    std::chrono::milliseconds escTimeout_;
    Clock::time_point lastInput_{};
    bool quiet_ = false;                        // no sound at all, not even the bell
    std::optional<Clock::time_point> dropped_;  // when a key was last dropped
    // The key the terminal's suspend character (VSUSP) types, where one is set:
    // with ISIG off it arrives as a key, and stops the program as SIGTSTP does.
    std::optional<pc::BiosKey> suspendKey_;
    int escapesLeft_ = 0;  // Esc keys still to hand the program, leaving
    // Keys dropped closer together than this are one burst, told by one bell.
    static constexpr std::chrono::seconds burstGap{1};
    // The window-size request: whether the terminal's family honours it, and
    // the size it was asked to leave and the one asked for.
    bool resizable_ = false;
    std::optional<std::pair<TerminalSize, TerminalSize>> sizeAsked_;
    bool sizeGranted_ = false;
};

}  // namespace terminal
