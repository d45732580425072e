#pragma once
#include <cstdint>

// What the page (web/page/library.js) provides to the program. The ones marked
// "suspends" return to the browser's event loop and resume the program later.
extern "C" {
// Shows video page 0 (4000 bytes of character and attribute) and the cursor,
// which is drawn in its shape's scan lines when visible is not 0. Only the
// cells of the runs changed since the last call (three bytes each: row, first
// column, end column; all of the page the first time) need drawing.
void hofedit_present(const uint8_t* page, const uint8_t* runs, int runCount, int cursorRow,
                     int cursorColumn, int cursorShape, int cursorVisible);
// What the editor is at: its screen (0 other, 1 browse, 2 form), the pilot,
// whether the form holds a change, and the field being edited when editing is
// not 0: its number, label (UTF-8), row, column and width on page 0, its text
// as it began (CP437, width bytes) and the cursor's shapes in each mode.
void hofedit_editor_state(int screen, int pilotNumber, int formChanged, int editing,
                          int fieldNumber, const char* label, int row, int column, int width,
                          const uint8_t* text, int overwriteCursor, int insertCursor);
// The pilot F1 has just written, and its name as the form shows it (UTF-8).
void hofedit_saved(int pilotNumber, const char* name);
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
