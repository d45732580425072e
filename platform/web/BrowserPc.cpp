/*
 * Carries keys from the page to the program, and the screen and sound back. The page's handlers
 * append to arrived_, and collectKeys moves those keys into the PC's own buffer when the program
 * reads. Calls that may suspend draw the screen first, so that the user does not face an old frame
 * during the wait.
 */
#include "web/BrowserPc.h"

#include <cstdio>
#include <string>

#include "sound/ToneLength.h"
#include "web/PageImports.h"

namespace web {

BrowserPc* BrowserPc::running_ = nullptr;

BrowserPc::BrowserPc() {
    running_ = this;
}

BrowserPc::~BrowserPc() {
    // A newer instance may have taken the pointer, which then has to stay.
    if (running_ == this) running_ = nullptr;
}

bool BrowserPc::keyPressed(const KeyEvent& event) {
    const auto key = browserKey(event);
    if (!key) return false;
    arrived_.push_back(*key);
    return true;
}

std::size_t BrowserPc::textTyped(std::string_view utf8) {
    const auto keys = typedTextKeys(utf8);
    arrived_.insert(arrived_.end(), keys.begin(), keys.end());
    return keys.size();
}

void BrowserPc::present() {
    const pc::FrameDiff::Frame frame = frames_.next(video());
    const auto& cursor = video().cursor[0];
    // Passing the runs as bytes needs each run to be exactly three bytes: row, first column, end
    // column.
    hofedit_present(frames_.shown(), reinterpret_cast<const uint8_t*>(frame.runs.data()),
                    static_cast<int>(frame.runs.size()), cursor.row, cursor.column,
                    video().cursorShape, video().cursorVisible() ? 1 : 0);
}

void BrowserPc::collectKeys(bool wait) {
    for (;;) {
        while (!arrived_.empty()) {
            bufferKey(arrived_.front());
            arrived_.pop_front();
        }
        // Tested after the transfer and again after each wake-up, since a wake-up that brought no
        // key must not end a blocking read.
        if (keyBuffered() || !wait) return;
        present();
        hofedit_wait_for_key();
    }
}

void BrowserPc::pause(double milliseconds) {
    present();
    // A length of zero skips the suspension, but the frame has been drawn already.
    if (const double length = sound::toneMilliseconds(milliseconds); length > 0)
        hofedit_sleep(length);
}

void BrowserPc::speakerOn(double frequency) {
    hofedit_speaker_on(frequency);
}

void BrowserPc::speakerOff() {
    hofedit_speaker_off();
}

void BrowserPc::busyWait(double milliseconds) {
    present();
    hofedit_busy_wait(sound::toneMilliseconds(milliseconds));
}

void BrowserPc::queueTone(double frequency, double milliseconds) {
    present();
    hofedit_queue_tone(frequency, sound::toneMilliseconds(milliseconds));
}

void BrowserPc::silenceTones() {
    hofedit_silence_tones();
}

void BrowserPc::writeRedirectedOutput(std::string_view text) {
    // Standard output is always the console here; this keeps the text visible
    // in the browser's console should that change.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace web
