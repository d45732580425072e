#pragma once
// The least a first paint of the browse screen can cost on a terminal, worked
// out by the frame-byte benchmark from the cells and the entry's strings.

namespace bench {

// Hiding the cursor, resetting and clearing, then every cell of the screen.
int firstPaintBound(const char* entry);
// The entry's strings for the modes the program sets on the way in
// (alternate screen, no autowrap, keypad transmit).
int startModeBytes(const char* entry);

}  // namespace bench
