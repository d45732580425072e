#pragma once
#include <cstdint>

namespace fieldedit {

// The two codes of a key as the field editor acts on them.
struct KeyCodes {
    uint8_t scan = 0;
    uint8_t character = 0;
    friend constexpr bool operator==(const KeyCodes&, const KeyCodes&) = default;
};

// The keypad and the separate cursor keys share scan codes 71-83: a key keeps
// its character only when it is the keypad's own (a digit, the point, grey
// minus or plus); otherwise it becomes the extended editing key. The grey
// Ctrl-Left, Ctrl-Right and Ctrl-End lose their E0 marker as well.
KeyCodes normaliseKeyCodes(KeyCodes key);

}  // namespace fieldedit
