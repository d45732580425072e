#pragma once
#include <cstdint>

// What the page (web/page/library.js) provides to the program. The ones marked
// "suspends" return to the browser's event loop and resume the program later.
extern "C" {
// Shows video page 0 (4000 bytes of character and attribute) and the cursor,
// which is drawn in its shape's scan lines when visible is not 0.
void hofedit_present(const uint8_t* page, int cursorRow, int cursorColumn, int cursorShape,
                     int cursorVisible);
// Suspends until the page has delivered a key press.
void hofedit_wait_for_key();
// Suspends for this long.
void hofedit_sleep(double milliseconds);
// The speaker driven directly, on the audio clock.
void hofedit_speaker_on(double frequency);
void hofedit_speaker_off();
// Suspends for this long; the speaker's schedule moves on by exactly as much.
void hofedit_busy_wait(double milliseconds);
// Queues a tone; suspends while two tones are pending.
void hofedit_queue_tone(double frequency, double milliseconds);
void hofedit_silence_tones();
// The hall-of-fame file was written and flushed: suspends while the page
// writes it back to the user's file; 0 when that worked (or there is none).
int hofedit_file_flushed(const char* path);
// The program has ended; report is the fatal report's line or empty.
void hofedit_ended(const char* report);
}
