/*
 * Plays a prepared script of keys to the program and records what the program does. The type
 * functions, later and inPause append to script_; collectKeys and pause take keys from its front,
 * stopping at the next marker. Screens, waits, pauses and sounds are collected in lists for a test
 * to examine afterwards.
 */
#include "pc/ScriptedPc.h"

#include <algorithm>

#include "pc/Cp437.h"

namespace pc {

ScriptedPc& ScriptedPc::type(BiosKey key) {
    script_.emplace_back(key);
    return *this;
}

ScriptedPc& ScriptedPc::type(Key key, Modifiers modifiers) {
    // A combination without a BIOS code adds nothing to the script and raises no error.
    if (auto code = pcKey(key, modifiers)) type(*code);
    return *this;
}

ScriptedPc& ScriptedPc::typeText(std::string_view text) {
    for (char ch : text) {
        const auto typed = keyForAscii(ch);
        // Characters before the bad one are already in the script when this throws.
        if (!typed) throw std::invalid_argument("not a printable ASCII character");
        type(typed->key, Modifiers{.shift = typed->shift});
    }
    return *this;
}

ScriptedPc& ScriptedPc::later() {
    script_.emplace_back(Later{});
    return *this;
}

ScriptedPc& ScriptedPc::inPause() {
    script_.emplace_back(InPause{});
    return *this;
}

void ScriptedPc::collectKeys(bool wait) {
    if (wait) {
        ++waits;
        if (keyBuffered()) return;
        // Taken before the script is tested for its end, so the last frame shows the screen on
        // which the program ran out of keys.
        Frame& frame = frames.emplace_back();
        std::copy_n(video().memory.begin(), frame.cells.size(), frame.cells.begin());
        if (script_.empty()) throw ScriptExhausted();
        // Waiting long enough, the keys of a pause come too.
        if (!std::holds_alternative<BiosKey>(script_.front())) script_.pop_front();
    }
    bufferScriptedKeys();
    // A marker may be followed by another one. With later, later, A, the first round drops one
    // marker and finds no key, and the second drops the other and buffers A, leaving two waits and
    // two frames.
    if (wait && !keyBuffered()) collectKeys(true);
}

void ScriptedPc::bufferScriptedKeys() {
    while (!script_.empty() && std::holds_alternative<BiosKey>(script_.front())) {
        bufferKey(std::get<BiosKey>(script_.front()));
        script_.pop_front();
    }
}

void ScriptedPc::pause(double milliseconds) {
    pauses.push_back(milliseconds);
    bufferScriptedKeys();  // typed before the pause
    // A later marker stays in place: only a blocking wait gets past it.
    if (script_.empty() || !std::holds_alternative<InPause>(script_.front())) return;
    script_.pop_front();
    bufferScriptedKeys();
}

void ScriptedPc::discardPendingInput() {
    // Keys behind a marker count as not typed yet and survive the flush.
    while (!script_.empty() && std::holds_alternative<BiosKey>(script_.front()))
        script_.pop_front();
}

void ScriptedPc::speakerOn(double frequency) {
    sounds.push_back({SoundEvent::On, frequency, 0});
}
void ScriptedPc::speakerOff() {
    sounds.push_back({SoundEvent::Off});
}
void ScriptedPc::busyWait(double ms) {
    sounds.push_back({SoundEvent::Wait, 0, ms});
}
void ScriptedPc::queueTone(double frequency, double ms) {
    sounds.push_back({SoundEvent::Queue, frequency, ms});
}
void ScriptedPc::silenceTones() {
    sounds.push_back({SoundEvent::Silence});
}

int ScriptedPc::speakerRuns() const {
    int runs = 0;
    bool on = false;
    for (const auto& event : sounds) {
        // A new tone while the speaker is already on continues the run: On, On, Off, On makes two.
        if (event.kind == SoundEvent::On && !on) ++runs;
        if (event.kind == SoundEvent::On) on = true;
        if (event.kind == SoundEvent::Off) on = false;
    }
    return runs;
}

std::vector<double> ScriptedPc::queuedFrequencies() const {
    std::vector<double> result;
    for (const auto& event : sounds) {
        if (event.kind == SoundEvent::Queue) result.push_back(event.frequency);
    }
    return result;
}

std::string ScriptedPc::cellsText(int row, int column, int count) const {
    std::string cells;
    for (int i = 0; i < count; ++i) cells += static_cast<char>(characterAt(row, column + i));
    return cp437ToUtf8(cells);
}

// Rows count from 1, and a cell takes two bytes with the character first, so row 2 starts at byte
// 160.
std::string ScriptedPc::Frame::rowText(int row) const {
    std::string cellsOfRow;
    for (int column = 0; column < TextVideo::columns; ++column)
        cellsOfRow += static_cast<char>(cells[((row - 1) * 80 + column) * 2]);
    return cp437ToUtf8(cellsOfRow);
}

std::string ScriptedPc::rowText(int row) const {
    return cellsText(row, 1, TextVideo::columns);
}

uint8_t ScriptedPc::attributeAt(int row, int column) const {
    // Tests count rows and columns from 1, the video memory from 0.
    return video().attribute(0, row - 1, column - 1);
}

uint8_t ScriptedPc::characterAt(int row, int column) const {
    return video().character(0, row - 1, column - 1);
}

}  // namespace pc
