#include "pc/BiosKey.h"

#include "pc/ScanCodes.h"

namespace pc {

std::optional<BiosKey> toStandardService(BiosKey key) {
    if (key.scan == scan::greyKeypad) {
        // Keypad Enter and keypad slash report as their main-block twins.
        if (key.character == 0x0D) return BiosKey{scan::enter, 0x0D, key.held};
        if (key.character == 0x0A) return BiosKey{scan::enter, 0x0A, key.held};
        if (key.character == 0x2F) return BiosKey{scan::slash, 0x2F, key.held};
        return std::nullopt;
    }
    if (key.character == greyKeyMarker && key.scan != 0) {
        key.character = 0;
    }
    if (key.character == 0) {
        if (key.scan > scan::lastStandard) return std::nullopt;
        switch (key.word()) {
            // Alt with Esc, Backspace and punctuation, and keypad 5 without
            // NumLock, exist only for the enhanced service.
            case 0x0100:
            case 0x0E00:
            case 0x1A00:
            case 0x1B00:
            case 0x2700:
            case 0x2800:
            case 0x2900:
            case 0x2B00:
            case 0x3300:
            case 0x3400:
            case 0x3500:
            case 0x4C00:
                return std::nullopt;
            default:
                break;
        }
    }
    return key;
}

}  // namespace pc
