#pragma once
#include <deque>
#include <string_view>

#include "pc/FrameDiff.h"
#include "pc/Pc.h"
#include "web/BrowserKeys.h"

namespace web {

// The stand-in PC in a web page: video page 0 is drawn by the page, keys come
// from its keyboard events and the speaker plays through Web Audio. Every wait
// (for a key, a pause, a tone) suspends the program and returns to the page's
// event loop, so the program keeps its blocking flow.
class BrowserPc final : public pc::Pc {
  public:
    BrowserPc();
    ~BrowserPc() override;
    BrowserPc(const BrowserPc&) = delete;
    BrowserPc& operator=(const BrowserPc&) = delete;

    // The one BrowserPc of the running program, for the page's event handlers.
    static BrowserPc* running() { return running_; }

    // A key press from the page, kept until the program reads keys. False
    // when the PC stores no key for it (the browser may then have it).
    bool keyPressed(const KeyEvent& event);

    // Text typed whole (composed), kept as its keys; how many keys that is.
    std::size_t textTyped(std::string_view utf8);

    // Draws page 0 and the cursor on the page now: the page is handed the
    // cells that changed since it last drew.
    void present();

    // pc::Pc
    void speakerOn(double frequency) override;
    void speakerOff() override;
    void busyWait(double milliseconds) override;
    void queueTone(double frequency, double milliseconds) override;
    void silenceTones() override;
    bool standardInputIsConsole() const override { return true; }
    bool standardOutputIsConsole() const override { return true; }
    void pause(double milliseconds) override;

  protected:
    void collectKeys(bool wait) override;
    void discardPendingInput() override { arrived_.clear(); }
    void writeRedirectedOutput(std::string_view text) override;

  private:
    static BrowserPc* running_;
    std::deque<pc::BiosKey> arrived_;
    pc::FrameDiff frames_;
};

}  // namespace web
