#include "terminal/TerminalPc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "charset/Codeset.h"
#include "posix/WriteFully.h"
#include "terminal/Terminfo.h"

namespace terminal {

namespace {

using Clock = std::chrono::steady_clock;

struct KeypadTransmit {
    std::string on;
    std::string off;
};

// Keypad transmit mode (smkx / rmkx), so keypad and cursor keys send their
// application forms: the terminal's own strings, or where its entry is
// unknown the ones most terminals use.
KeypadTransmit keypadTransmitFor(const std::optional<Terminfo>& entry) {
    if (entry) {
        return {Terminfo::withoutPadding(entry->keypadTransmitOn()),
                Terminfo::withoutPadding(entry->keypadTransmitOff())};
    }
    return {"\x1B[?1h\x1B=", "\x1B[?1l\x1B>"};
}

bool environmentHas(const char* name);

// The variables that multiplexers and other terminals set: one of them, and
// what shows the program may not be the xterm that set XTERM_VERSION (a
// terminal or multiplexer started from an xterm keeps it).
constexpr const char* notXtermItself[] = {
    "TMUX",
    "STY",
    "ZELLIJ",
    "TERM_PROGRAM",
    "VTE_VERSION",
    "KONSOLE_VERSION",
    "KITTY_WINDOW_ID",
    "ALACRITTY_WINDOW_ID",
    "WEZTERM_PANE",
};

// xterm itself, not a multiplexer or another terminal that takes its name:
// what xterm alone does can be relied on.
bool isXtermItself(const char* terminalName) {
    const std::string_view name = terminalName != nullptr ? terminalName : "";
    if (!name.starts_with("xterm") || name.starts_with("xterm-kitty") ||
        !environmentHas("XTERM_VERSION"))
        return false;
    for (const char* variable : notXtermItself) {
        if (environmentHas(variable)) return false;
    }
    return true;
}

// The terminal's output strings; a terminal that cannot place the cursor is no terminal to run on.
TerminalOutput outputFor(const char* terminalName, const std::optional<Terminfo>& entry,
                         ColourChoice colours) {
    try {
        TerminalOutput output =
            TerminalOutput::forEntry(entry, terminalName, charset::localeCodeset());
        if (output.pcPaletteFor(colours, std::getenv("COLORTERM"))) output.usePcPalette();
        output.repeatsAnyCharacter = output.ansiRepeat && isXtermItself(terminalName);
        return output;
    } catch (const UnusableTerminal& error) {
        throw NoTerminal(error.what());
    }
}

// Every mode the program changes, with its undo; teardown runs the undos in
// reverse. The renderer undoes the attributes and cursor looks it set itself.
TerminalModes programModes(const TerminalOutput& output, const std::optional<Terminfo>& entry) {
    const KeypadTransmit keypad = keypadTransmitFor(entry);
    TerminalModes modes;
    if (!output.enterAlternateScreen.empty()) {
        modes.push(output.enterAlternateScreen, output.leaveAlternateScreen);
    } else {
        // No alternate screen: leave a clear screen rather than the form on it.
        modes.push("", output.clearScreen);
    }
    modes.push(output.enableAlternateCharset, "");      // line drawing where the locale lacks it
    modes.push(output.autowrapOff, output.autowrapOn);  // the last column is safe to write
    modes.push(keypad.on, keypad.off);
    return modes;
}

// Keys from the terminal's entry; typed characters in the character set
// the screen goes out in, the locale's.
KeyDecoder::Options decoderOptions(const std::optional<Terminfo>& entry, std::string_view codeset) {
    KeyDecoder::Options options = KeyDecoder::optionsFor(entry);
    options.localCodeset = std::string(codeset);
    return options;
}

// The terminal's entry, read once for everything taken from it.
std::optional<Terminfo> entryFor(const char* terminalName) {
    const auto keys = KeyDecoder::terminfoCapabilities();
    std::vector<std::string_view> names(keys.begin(), keys.end());
    names.insert(names.end(), {"smkx", "rmkx"});
    const auto output = TerminalOutput::terminfoStrings();
    names.insert(names.end(), output.begin(), output.end());
    return Terminfo::load(terminalName, names, TerminalOutput::terminfoNumbers(),
                          TerminalOutput::terminfoFlags());
}

termios settingsOf(int fd) {
    termios settings{};
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &settings) != 0) {
        throw NoTerminal(std::string("hofedit: no terminal to run in: ") + std::strerror(errno));
    }
    return settings;
}

TerminalSize sizeOf(int fd) {
    TerminalSize size;
    winsize window{};
    // A terminal that reports no size (0 x 0) is taken to be large enough.
    if (ioctl(fd, TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0) size.columns = window.ws_col;
        if (window.ws_row > 0) size.rows = window.ws_row;
    }
    return size;
}

bool environmentHas(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The terminals known to take the window-size request (CSI 8 ; rows ;
// columns t) from a program: xterm, the VTE terminals and mintty. Inside a
// multiplexer the outer terminal's variables are still set, but the request
// goes to the multiplexer, which does not resize its pane.
bool honoursWindowSizeRequest(std::string_view terminalName) {
    if (environmentHas("TMUX") || environmentHas("STY") || terminalName.starts_with("screen") ||
        terminalName.starts_with("tmux"))
        return false;
    if (terminalName.starts_with("xterm") && environmentHas("XTERM_VERSION")) return true;
    if (terminalName.starts_with("xterm") && environmentHas("VTE_VERSION")) return true;
    const char* program = std::getenv("TERM_PROGRAM");
    return program != nullptr && std::string_view(program) == "mintty";
}

std::string windowSizeRequest(TerminalSize size) {
    return "\x1B[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

// The key a byte types on its own, where it types one.
std::optional<pc::BiosKey> keyTypedBy(cc_t byte, const KeyDecoder::Options& options) {
    KeyDecoder decoder(options);
    const char typed = static_cast<char>(byte);
    decoder.feed(std::string_view(&typed, 1));
    if (auto key = decoder.next()) return key;
    return decoder.force();
}

// The key of the terminal's suspend character, unless it is switched off.
std::optional<pc::BiosKey> suspendKeyOf(const termios& settings,
                                        const KeyDecoder::Options& options) {
    const cc_t suspend = settings.c_cc[VSUSP];
    if (suspend == _POSIX_VDISABLE) return std::nullopt;
    return keyTypedBy(suspend, options);
}

const char* terminalNameFromEnvironment() {
    const char* name = std::getenv("TERM");
    return name != nullptr ? name : "";
}

bool readable(int fd) {
    pollfd request{fd, POLLIN, 0};
    return poll(&request, 1, 0) > 0 && (request.revents & POLLIN) != 0;
}

}  // namespace

std::unique_ptr<TerminalPc> TerminalPc::openControllingTerminal(SoundChoice sound,
                                                                ColourChoice colours) {
    posix::FileDescriptor fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        throw NoTerminal(std::string("hofedit: no terminal to run in: cannot open /dev/tty: ") +
                         std::strerror(errno));
    }
    auto pc = std::make_unique<TerminalPc>(fd.get(), sound, colours);
    pc->owned_ = std::move(fd);
    return pc;
}

TerminalPc::TerminalPc(int terminalFd, SoundChoice sound, ColourChoice colours)
    : TerminalPc(terminalFd, terminalNameFromEnvironment(), sound, colours) {}

TerminalPc::TerminalPc(int terminalFd, const char* terminalName, SoundChoice sound,
                       ColourChoice colours)
    : TerminalPc(terminalFd, terminalName, entryFor(terminalName), sound, colours) {}

TerminalPc::TerminalPc(int terminalFd, const char* terminalName,
                       const std::optional<Terminfo>& entry, SoundChoice sound,
                       ColourChoice colours)
    : fd_(terminalFd),
      raw_(terminalFd, settingsOf(terminalFd)),
      renderer_(outputFor(terminalName, entry, colours)),
      decoder_(decoderOptions(entry, renderer_.output().codeset)),
      bell_([this] { ringBell(); }),
      sound_(toneSinkFor(sound, bell_)),
      escTimeout_(escTimeoutFrom(std::getenv("ESCDELAY"))),
      quiet_(sound == SoundChoice::off),
      suspendKey_(suspendKeyOf(raw_.original(), KeyDecoder::optionsFor(entry))),
      resizable_(honoursWindowSizeRequest(terminalName != nullptr ? terminalName : "")) {
    soundThrough(*sound_);
    modes_ = programModes(renderer_.output(), entry);
    try {
        enterTerminal();
    } catch (const TerminationRequested&) {
        restore();
        throw NoTerminal("hofedit: no terminal to run in: the terminal hung up");
    } catch (...) {
        restore();
        throw;
    }
}

TerminalPc::~TerminalPc() {
    restore();
}

void TerminalPc::restore() noexcept {
    leaveTerminal();
    signals_.uninstall();
}

void TerminalPc::enterTerminal() {
    active_ = true;
    sizeAsked_.reset();
    sizeGranted_ = false;
    signals_.armCrashRestore(fd_, renderer_.fullLeaveSequence() + modes_.undoSequence(),
                             raw_.original());
    // Writes never block, so that a signal is seen while the terminal is not read.
    fileFlags_ = fcntl(fd_, F_GETFL);
    if (fileFlags_ != -1) fcntl(fd_, F_SETFL, fileFlags_ | O_NONBLOCK);
    inputDrained_ = false;
    if (!raw_.enter()) hangUp();
    writeTerminal(modes_.setSequence());
    // Asked once; the answers come with the keys, and the decoder takes them
    // out. Nothing waits for them: without an answer the Esc timeout stays.
    if (!protocolAsked_) writeTerminal(KeyDecoder::keyboardProtocolQuery);
    protocolAsked_ = true;
    renderer_.resize(sizeOf(fd_));
    askForRoom();
}

// A window smaller than the PC's screen is asked to grow (most terminals
// open at 80 x 24); the answer is the resize signal, or nothing.
void TerminalPc::askForRoom() {
    const TerminalSize size = renderer_.size();
    if (!resizable_ || !renderer_.tooSmall()) return;
    const TerminalSize wanted{std::max(size.columns, pc::TextVideo::columns),
                              std::max(size.rows, pc::TextVideo::rows)};
    sizeAsked_ = std::pair(size, wanted);
    writeTerminal(windowSizeRequest(wanted));
}

void TerminalPc::noticeSize(TerminalSize size) {
    renderer_.resize(size);
    if (!sizeAsked_ || sizeGranted_ || size != sizeAsked_->second) return;
    // Granted: leaving puts the old size back, after a crash too.
    sizeGranted_ = true;
    signals_.armCrashRestore(
        fd_, renderer_.fullLeaveSequence() + modes_.undoSequence() + windowSizeBack(),
        raw_.original());
}

// The size the window had before it was asked to grow, unless the user has
// resized it since.
std::string TerminalPc::windowSizeBack() const {
    if (!sizeGranted_ || renderer_.size() != sizeAsked_->second) return {};
    return windowSizeRequest(sizeAsked_->first);
}

void TerminalPc::leaveTerminal() noexcept {
    if (!active_) return;
    active_ = false;
    signals_.disarmCrashRestore();
    writeQuietly(renderer_.leaveSequence() + modes_.undoSequence() + windowSizeBack());
    sizeGranted_ = false;
    raw_.leave();
    if (fileFlags_ != -1) fcntl(fd_, F_SETFL, fileFlags_);
}

// SIGTSTP from outside, or the suspend key (which raw mode delivers as a
// key): give the terminal back, stop, and take it again when continued.
void TerminalPc::stopForJobControl() {
    const bool wasActive = active_;
    leaveTerminal();
    signals_.stopProcess();
    signals_.forgetContinued();
    if (wasActive) enterTerminal();
}

void TerminalPc::serviceSignals() {
    wakeReadable_ = false;
    const SignalEvents events = signals_.take();
    if (events.termination != 0) endBySignal(events.termination);
    if (events.stopRequested) {
        stopForJobControl();
    } else if (events.continued && active_) {
        // Stopped by SIGSTOP: whoever ran meanwhile may have changed the modes.
        if (!raw_.enter()) hangUp();
        writeTerminal(modes_.setSequence());
        renderer_.invalidate();
    }
    if (events.resized) noticeSize(sizeOf(fd_));
}

void TerminalPc::readAvailableInput(bool fresh) {
    // Read dry before, and poll has not said more came since: nothing to read.
    if (!fresh && inputDrained_) return;
    // While the terminal is ours its descriptor does not block: read at once.
    const bool nonBlocking = nonBlockingNow();
    bool promised = std::exchange(inputPromised_, false);
    std::array<char, 4096> bytes;
    for (;;) {
        if (!nonBlocking) {
            pollfd request{fd_, POLLIN, 0};
            const int ready = poll(&request, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return;
            if ((request.revents & POLLIN) == 0) {
                if ((request.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hangUp();
                return;
            }
        }
        const ssize_t count = ::read(fd_, bytes.data(), bytes.size());
        if (count > 0) {
            const std::string_view input(bytes.data(), static_cast<std::size_t>(count));
            // One typed character, the usual input, goes straight to the key buffer.
            const auto alone = decoder_.typedAlone(input);
            if (!alone) {
                decoder_.feed(input);
                inputFed_ = true;
            }
            lastInput_ = Clock::now();
            promised = false;
            if (static_cast<std::size_t>(count) < bytes.size()) {
                inputDrained_ = nonBlocking;
                drainedAt_ = lastInput_;
            }
            if (alone) takeKey(*alone);
            if (static_cast<std::size_t>(count) < bytes.size()) return;
            continue;
        }
        if (count < 0 && errno == EINTR) return;
        // In raw mode an empty read is no input, unless a wait said there was some.
        if ((count == 0 && nonBlocking && !promised) || (count < 0 && errno == EAGAIN)) {
            inputDrained_ = nonBlocking;
            return;
        }
        // Readable yet nothing to read, or EIO: the terminal is gone.
        hangUp();
    }
}

std::chrono::milliseconds TerminalPc::escTimeoutFrom(const char* escDelay) {
    constexpr long longest = 60'000;
    if (escDelay == nullptr || *escDelay == '\0') return escTimeout;
    long milliseconds = 0;
    for (const char* digit = escDelay; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return escTimeout;
        milliseconds = std::min(milliseconds * 10 + (*digit - '0'), longest + 1);
    }
    if (milliseconds > longest) return escTimeout;
    return std::chrono::milliseconds(milliseconds);
}

// The terminal answered the query: from now on (and again after a stop) it
// sends Esc and modified keys whole. Pushed last, so popped first: before
// the alternate screen is left, as the protocol keeps a stack per screen.
void TerminalPc::useKeyboardProtocol() {
    protocolOn_ = true;
    modes_.push(KeyDecoder::keyboardProtocolOn, KeyDecoder::keyboardProtocolOff);
    if (!active_) return;
    signals_.armCrashRestore(
        fd_, renderer_.fullLeaveSequence() + modes_.undoSequence() + windowSizeBack(),
        raw_.original());
    writeTerminal(KeyDecoder::keyboardProtocolOn);
}

Clock::duration TerminalPc::sequenceTimeout() const {
    if (decoder_.keyboardProtocol() != KeyDecoder::KeyboardProtocol::inUse) return escTimeout_;
    return std::max<Clock::duration>(escTimeout_, protocolTimeout);
}

void TerminalPc::noticeAnswers() {
    using Protocol = KeyDecoder::KeyboardProtocol;
    const Protocol protocol = decoder_.keyboardProtocol();
    if (!protocolOn_ && (protocol == Protocol::supported || protocol == Protocol::inUse))
        useKeyboardProtocol();
}

void TerminalPc::decodeInput() {
    inputFed_ = false;
    noticeAnswers();
    while (auto key = decoder_.next()) takeKey(*key);
    if (decoder_.waiting() && Clock::now() - lastInput_ >= sequenceTimeout()) {
        if (auto key = decoder_.force()) takeKey(*key);
        while (auto key = decoder_.next()) takeKey(*key);
        lastInput_ = Clock::now();
    }
    handOnEscapes();
}

// Inline, as the read of a typed character calls it at once; dropping is aside.
inline void TerminalPc::takeKey(pc::BiosKey key) {
    // Stopping acts on nothing the screen hides: at the notice too.
    if (active_ && suspendKey_ && key == *suspendKey_) {
        stopForJobControl();
        return;
    }
    if (!active_ || !renderer_.tooSmall() || !renderer_.showsNotice(video())) {
        bufferKey(key);
        return;
    }
    dropKey(key);
}

void TerminalPc::dropKey(pc::BiosKey key) {
    if (key == pc::pcKey(pc::Key::Esc)) {
        escapesLeft_ = escapesToLeave;
        return;
    }
    const auto now = Clock::now();
    if (!quiet_ && (!dropped_ || now - *dropped_ > burstGap)) ringBell();
    dropped_ = now;
}

// Leaving from the notice takes the program's own way out, whatever it
// shows: Esc as often as it asks for a key, so that a form is left (its
// changes dropped, as Esc there drops them) and then the program.
void TerminalPc::handOnEscapes() {
    if (escapesLeft_ == 0 || keyBuffered()) return;
    bufferKey(*pc::pcKey(pc::Key::Esc));
    --escapesLeft_;
}

// Defined inline, so that the wait's calls of them are not calls at all.
// Each part is skipped when there is nothing for it: most calls find nothing.
inline void TerminalPc::takeInput(bool looking) {
    // The wake-up pipe is read only when something arrived: most waits end on a key.
    if (wakeReadable_ || signals_.eventsNoted()) serviceSignals();
    // A look for keys just after the terminal was read dry answers from that
    // read: the program asks before each wait, and the wait reads what comes.
    if (!inputDrained_) {
        readAvailableInput(false);
    } else if (looking && Clock::now() - drainedAt_ > freshRead) {
        readAvailableInput(true);
    }
    if (inputFed_ || decoder_.waiting() || escapesLeft_ != 0) decodeInput();
}

// An unfinished sequence is given up on once its timeout passes.
inline std::optional<Clock::time_point> TerminalPc::nextWake(Clock::time_point) const {
    if (!decoder_.waiting()) return std::nullopt;
    return lastInput_ + sequenceTimeout();
}

// In poll on the terminal and the signals' wake-up pipe: a signal ends the
// sleep early too, and the wait looks at what arrived.
inline void TerminalPc::sleepUpTo(std::optional<std::chrono::milliseconds> longest) {
    // A write that waited may have taken the wake-up of a signal it left for us.
    if (signals_.eventsNoted()) return;
    std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{signals_.wakeFd(), POLLIN, 0}};
    poll(fds.data(), fds.size(), longest ? static_cast<int>(longest->count()) : -1);
    if ((fds[0].revents & POLLIN) != 0) {
        inputDrained_ = false;
        inputPromised_ = true;
    } else if (fds[0].revents != 0) {
        hangUp();
    }
    if (fds[1].revents != 0) wakeReadable_ = true;
}

void TerminalPc::waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) {
    waitIn(*this, deadline, untilKey);
}

void TerminalPc::discardPendingInput() {
    // Through the decoder, so that an answer to the keyboard query among the
    // keys is not lost with them.
    std::array<char, 4096> bytes;
    while (readable(fd_)) {
        const ssize_t count = ::read(fd_, bytes.data(), bytes.size());
        if (count <= 0) break;
        decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
        inputFed_ = true;
    }
    noticeAnswers();
    tcflush(fd_, TCIFLUSH);
    decoder_.clear();
}

bool TerminalPc::standardInputIsConsole() const {
    return isatty(STDIN_FILENO) != 0;
}

bool TerminalPc::standardOutputIsConsole() const {
    return isatty(STDOUT_FILENO) != 0;
}

void TerminalPc::writeRedirectedOutput(std::string_view text) {
    // A closed pipe or a full disk loses the output; the program goes on.
    while (posix::writeAll(STDOUT_FILENO, text, signals_.wakeFd()) == posix::Written::interrupted) {
        endIfTerminationRequested();
    }
}

void TerminalPc::flushFrame() {
    if (!active_) {
        bellPending_ = false;
        return;
    }
    // One buffer for every frame, so that frames allocate once; nothing the
    // frame or its write calls draws a frame.
    std::string& out = frameBuffer_;
    out.clear();
    renderer_.frame(video(), out);
    if (bellPending_) out += '\a';
    bellPending_ = false;
    if (!out.empty()) writeTerminal(out);
}

// The bell goes out at once, with the screen as it is now, so that it sounds
// where the program means the beep.
void TerminalPc::ringBell() {
    bellPending_ = true;
    flushFrame();
}

// A terminal that is not read must not keep a termination signal waiting.
void TerminalPc::writeTerminal(std::string_view bytes) {
    // A frame mostly goes in one write; the rest, and any wait for room, below.
    if (nonBlockingNow()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count == static_cast<ssize_t>(bytes.size())) return;
        if (count > 0) bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    for (;;) {
        const auto blocking = nonBlockingNow() ? std::optional(false) : std::nullopt;
        switch (posix::writeAll(fd_, bytes, signals_.wakeFd(), std::nullopt, blocking)) {
            case posix::Written::all:
                return;
            case posix::Written::interrupted:
                endIfTerminationRequested();
                break;
            default:
                hangUp();
        }
    }
}

// Putting the terminal back must not hang on a terminal that is not read:
// what it does not take in a while is dropped, sooner when a signal ends us.
void TerminalPc::writeQuietly(std::string_view bytes) noexcept {
    using namespace std::chrono_literals;
    posix::writeAll(fd_, bytes, -1, ending_ ? Clock::duration(50ms) : Clock::duration(1s));
}

void TerminalPc::endIfTerminationRequested() {
    if (const int signal = signals_.pendingTermination()) endBySignal(signal);
}

void TerminalPc::endBySignal(int signal) {
    ending_ = true;
    throw TerminationRequested{signal};
}

void TerminalPc::hangUp() {
    endBySignal(SIGHUP);
}

}  // namespace terminal
