#pragma once
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "native/NativePc.h"
#include "pc/FrameDiff.h"
#include "pc/Pc.h"
#include "pc/SoundChoice.h"
#include "sound/ToneSink.h"
#include "windows/ConsoleCells.h"

namespace windows {

// There is no console to run on (a pipe, or a console that refuses a screen
// buffer of our own).
struct NoConsole : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stand-in PC on the Win32 console: page 0 is shown in a screen buffer of
// its own (the console's alternate screen), and the console's key events
// become PC keys. While the object lives that buffer is active and input is
// raw; restore() or the destructor put the user's buffer and modes back, as
// does the console closing or the user logging off.
class ConsolePc final : public native::NativePc {
  public:
    // The tones go to the Windows sound device (automatic and speaker alike;
    // nothing audible where there is none), to the console's bell once a
    // beep, or nowhere. Throws NoConsole.
    explicit ConsolePc(pc::SoundChoice sound);
    ~ConsolePc() override;
    ConsolePc(const ConsolePc&) = delete;
    ConsolePc& operator=(const ConsolePc&) = delete;

    // Idempotent, and safe from the console's control handler thread; after
    // it nothing more is drawn.
    void restore() noexcept;

    // pc::Pc
    bool standardInputIsConsole() const override;
    bool standardOutputIsConsole() const override;

  protected:
    void discardPendingInput() override;
    void writeRedirectedOutput(std::string_view text) override;

  private:
    static constexpr int cells = pc::TextVideo::rows * pc::TextVideo::columns;

    void enter();
    void readInput();
    void takeControlKeys();
    void redrawAll();
    // native::NativePc: the one wait loop, calling these.
    friend class native::NativePc;
    void waitUntil(std::optional<Clock::time_point> deadline, bool untilKey) override;
    void takeInput(bool looking) override;
    std::optional<Clock::time_point> nextWake(Clock::time_point now) const override;
    void sleepUpTo(std::optional<std::chrono::milliseconds> longest) override;
    void flushFrame() override;
    // Which rows of page 0 hold a blinking cell, for a row just drawn.
    void noteBlinking(const uint8_t* page, int row);
    void write(const pc::FrameDiff::Rectangle& region, const uint8_t* page, bool blinkHidden);
    bool blinkHidden(Clock::time_point now) const;
    void ringBell();

    void* input_ = nullptr;       // CONIN$
    void* userScreen_ = nullptr;  // CONOUT$: the buffer that was active
    void* screen_ = nullptr;      // ours
    void* wake_ = nullptr;        // set by the control handler
    unsigned long inputMode_ = 0;
    std::mutex consoleMutex_;  // drawing against restore() from the handler
    bool active_ = false;
    pc::FrameDiff frames_;  // what changed on page 0 since the console was last drawn
    bool framePending_ = true;
    bool blinking_ = false;  // page 0 has a blinking cell on show
    pc::TextVideo::Rows blinkingRows_ = 0;
    bool blinkPhaseShown_ = false;  // the blinking cells are drawn hidden
    Clock::time_point blinkOrigin_ = Clock::now();
    int shownCursorSize_ = -1;  // percent; 0 hidden

    std::unique_ptr<sound::ToneSink> fallback_;  // where the sound device is missing
    std::unique_ptr<sound::ToneSink> sink_;
};

}  // namespace windows
