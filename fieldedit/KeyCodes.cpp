/*
 * Reduces a key's two codes to one form in which character 0 sends the field editor to its scan
 * code switch.
 */
#include "fieldedit/KeyCodes.h"

#include <string_view>

#include "pc/ScanCodes.h"

namespace fieldedit {

namespace {
namespace scan = pc::scan;

// The keypad's character for each scan code from 7 Home to . Del.
constexpr std::string_view keypadCharacters = "789-456+1230.";
static_assert(keypadCharacters.size() == scan::lastKeypad - scan::firstKeypad + 1);
}  // namespace

KeyCodes normaliseKeyCodes(KeyCodes key) {
    if (key.scan >= scan::firstKeypad && key.scan <= scan::lastKeypad) {
        // Scan 71 gives index 0, '7': character 55 stays, anything else becomes 0 and the key acts
        // as Home.
        const auto keypad = static_cast<uint8_t>(keypadCharacters[key.scan - scan::firstKeypad]);
        if (key.character != keypad) key.character = 0;
    } else if (key.scan == scan::ctrlLeft || key.scan == scan::ctrlRight) {
        key.character = 0;
    } else if (key.scan == scan::ctrlEnd && key.character == pc::greyKeyMarker) {
        // Unlike Ctrl-Left and Ctrl-Right, this scan code keeps a character other than the marker.
        key.character = 0;
    }
    return key;
}

}  // namespace fieldedit
