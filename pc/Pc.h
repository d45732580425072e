#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "pc/BiosKey.h"
#include "pc/TextVideo.h"

namespace pc {

// The stand-in PC that the application is written against: text video
// memory, a BIOS-like keyboard, the speaker and the few DOS console facts the
// program asks about. The platform (a real terminal, or a test script)
// supplies keys, shows page 0 and makes the sounds.
class Pc {
  public:
    virtual ~Pc() = default;

    TextVideo& video() { return video_; }
    const TextVideo& video() const { return video_; }

    // --- Keyboard (BIOS interrupt 16h) ---
    // Bit 4 of the byte at 0040:0096: an enhanced keyboard is present.
    bool enhancedKeyboard() const { return true; }
    // Check for a key (01h / 11h): the next key without removing it, never waits.
    std::optional<BiosKey> checkKey(bool enhanced);
    // Read a key (00h / 10h): removes it, waiting when none is buffered.
    BiosKey readKey(bool enhanced);
    // Shift state (02h): the modifiers held with the key read last, the lock
    // states and the Insert bit, which flips whenever Ins is read.
    uint8_t shiftState() const;
    // Drops every key typed so far, including those still in transit.
    void flushKeyboard();
    // Sleeps until a key is buffered; shows the screen first. This is where an
    // idle program waits instead of spinning on checkKey.
    void waitForKey();

    // --- Speaker ---
    // The speaker driven directly through the timer and gate: a tone sounds
    // from speakerOn until speakerOff or the next speakerOn.
    virtual void speakerOn(double frequency) = 0;
    virtual void speakerOff() = 0;
    // A counted busy loop of about this length.
    virtual void busyWait(double milliseconds) = 0;
    // The console's tone queue: returns once the tone is queued, waiting only
    // while two tones are pending.
    virtual void queueTone(double frequency, double milliseconds) = 0;
    // Silences the speaker and drops queued tones.
    virtual void silenceTones() = 0;

    // --- DOS console facts ---
    virtual bool standardInputIsConsole() const = 0;
    virtual bool standardOutputIsConsole() const = 0;
    // DOS standard output, one character at a time: on the console it goes to
    // the screen as teletype output, otherwise to wherever output is redirected.
    void writeStandardOutput(std::string_view text);
    // A short pause of fixed length (shows the screen first).
    virtual void pause(double milliseconds) = 0;

  protected:
    // Moves keys that have arrived into the buffer. With wait set it blocks
    // until at least one key is buffered (or the platform gives up by throwing).
    virtual void collectKeys(bool wait) = 0;
    // Discards input that has arrived but is not yet in the buffer.
    virtual void discardPendingInput() {}
    virtual void writeRedirectedOutput(std::string_view text) = 0;
    void bufferKey(BiosKey key) { buffer_.push_back(key); }
    bool keyBuffered() const { return !buffer_.empty(); }

  private:
    void teletype(uint8_t ch);

    TextVideo video_;
    std::deque<BiosKey> buffer_;
    uint8_t held_ = 0;
    uint8_t locks_ = shift::numLock;
};

}  // namespace pc
