#include "fieldedit/KeyCodes.h"

#include <string_view>

namespace fieldedit {

namespace {
constexpr uint8_t firstKeypadScan = 71;
constexpr uint8_t lastKeypadScan = 83;
// The keypad's character for each scan code from 71 to 83.
constexpr std::string_view keypadCharacters = "789-456+1230.";
static_assert(keypadCharacters.size() == lastKeypadScan - firstKeypadScan + 1);

constexpr uint8_t ctrlLeftScan = 115;
constexpr uint8_t ctrlRightScan = 116;
constexpr uint8_t ctrlEndScan = 117;
constexpr uint8_t greyKeyMarker = 0xE0;
}  // namespace

KeyCodes normaliseKeyCodes(KeyCodes key) {
    if (key.scan >= firstKeypadScan && key.scan <= lastKeypadScan) {
        const auto keypad = static_cast<uint8_t>(keypadCharacters[key.scan - firstKeypadScan]);
        if (key.character != keypad) key.character = 0;
    } else if (key.scan == ctrlLeftScan || key.scan == ctrlRightScan) {
        key.character = 0;
    } else if (key.scan == ctrlEndScan && key.character == greyKeyMarker) {
        key.character = 0;
    }
    return key;
}

}  // namespace fieldedit
