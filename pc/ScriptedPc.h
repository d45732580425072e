#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/KeyTable.h"
#include "pc/Pc.h"

namespace pc {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script is used up") {}
};

// The stand-in PC for tests: keys come from a script, the screen and the
// speaker are read back afterwards.
class ScriptedPc : public Pc {
  public:
    struct SoundEvent {
        enum Kind { On, Off, Wait, Queue, Silence } kind;
        double frequency = 0;
        double milliseconds = 0;
    };

    // --- Script ---
    ScriptedPc& type(BiosKey key);
    ScriptedPc& type(uint16_t word, uint8_t held = 0) {
        return type(BiosKey::fromWord(word, held));
    }
    ScriptedPc& type(Key key, Modifiers modifiers = {});
    // Printable ASCII as typed on the US layout (Shift held for capitals and symbols).
    ScriptedPc& typeText(std::string_view text);
    // Keys scripted after this arrive only once the program has waited for
    // one with none buffered: they are typed "later".
    ScriptedPc& later();
    // Keys scripted after this arrive during the program's next pause.
    ScriptedPc& inPause();

    // --- Console facts ---
    bool stdinConsole = true;
    bool stdoutConsole = true;
    std::string redirectedOutput;

    // --- Observations ---
    // Page 0 as it stood each time the program waited for a key with none
    // buffered: what a user would have seen.
    struct Frame {
        std::array<uint8_t, TextVideo::rows * TextVideo::columns * 2> cells{};
        std::string rowText(int row) const;
        uint8_t attributeAt(int row, int column) const {
            return cells[((row - 1) * 80 + column - 1) * 2 + 1];
        }
    };
    std::vector<Frame> frames;
    std::vector<SoundEvent> sounds;
    std::vector<double> pauses;
    int waits = 0;  // times the program blocked waiting for a key

    // Runs of the directly driven speaker (a SpeakerBeep is one run).
    int speakerRuns() const;
    // Frequencies of the tones queued on the console's tone queue.
    std::vector<double> queuedFrequencies() const;
    // Row (1-25) of page 0 as UTF-8 text.
    std::string rowText(int row) const;
    // The characters of a run of cells of page 0 (row and column from 1).
    std::string cellsText(int row, int column, int count) const;
    uint8_t attributeAt(int row, int column) const;
    uint8_t characterAt(int row, int column) const;

    // Pc
    void speakerOn(double frequency) override;
    void speakerOff() override;
    void busyWait(double milliseconds) override;
    void queueTone(double frequency, double milliseconds) override;
    void silenceTones() override;
    bool standardInputIsConsole() const override { return stdinConsole; }
    bool standardOutputIsConsole() const override { return stdoutConsole; }
    void pause(double milliseconds) override;

  protected:
    void collectKeys(bool wait) override;
    void discardPendingInput() override;
    void writeRedirectedOutput(std::string_view text) override { redirectedOutput += text; }

  private:
    struct Later {};
    struct InPause {};
    std::deque<std::variant<BiosKey, Later, InPause>> script_;
    void bufferScriptedKeys();
};

}  // namespace pc
