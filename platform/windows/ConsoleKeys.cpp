#include "windows/ConsoleKeys.h"

#include <array>

#include "pc/KeyTable.h"
#include "pc/TypedKey.h"

namespace windows {

namespace {

using pc::Key;

// The virtual-key codes the mapping tells keys apart by.
namespace vk {
constexpr uint16_t cancel = 0x03;  // Ctrl-Break
constexpr uint16_t numpad0 = 0x60;
constexpr uint16_t numpad9 = 0x69;
constexpr uint16_t decimal = 0x6E;
constexpr uint16_t letterA = 'A';
constexpr uint16_t letterZ = 'Z';
}  // namespace vk

struct ScanRow {
    uint8_t scan;
    Key key;
};

// The PC keyboard's keys at their scan codes (set 1, as the console reports
// them), where no enhanced-key flag is set.
// clang-format off
constexpr std::array plainScans{
    ScanRow{0x01, Key::Esc},
    ScanRow{0x02, Key::Digit1}, ScanRow{0x03, Key::Digit2}, ScanRow{0x04, Key::Digit3},
    ScanRow{0x05, Key::Digit4}, ScanRow{0x06, Key::Digit5}, ScanRow{0x07, Key::Digit6},
    ScanRow{0x08, Key::Digit7}, ScanRow{0x09, Key::Digit8}, ScanRow{0x0A, Key::Digit9},
    ScanRow{0x0B, Key::Digit0}, ScanRow{0x0C, Key::Minus}, ScanRow{0x0D, Key::Equals},
    ScanRow{0x0E, Key::Backspace}, ScanRow{0x0F, Key::Tab},
    ScanRow{0x10, Key::Q}, ScanRow{0x11, Key::W}, ScanRow{0x12, Key::E}, ScanRow{0x13, Key::R},
    ScanRow{0x14, Key::T}, ScanRow{0x15, Key::Y}, ScanRow{0x16, Key::U}, ScanRow{0x17, Key::I},
    ScanRow{0x18, Key::O}, ScanRow{0x19, Key::P},
    ScanRow{0x1A, Key::LeftBracket}, ScanRow{0x1B, Key::RightBracket}, ScanRow{0x1C, Key::Enter},
    ScanRow{0x1E, Key::A}, ScanRow{0x1F, Key::S}, ScanRow{0x20, Key::D}, ScanRow{0x21, Key::F},
    ScanRow{0x22, Key::G}, ScanRow{0x23, Key::H}, ScanRow{0x24, Key::J}, ScanRow{0x25, Key::K},
    ScanRow{0x26, Key::L}, ScanRow{0x27, Key::Semicolon}, ScanRow{0x28, Key::Apostrophe},
    ScanRow{0x29, Key::Grave}, ScanRow{0x2B, Key::Backslash},
    ScanRow{0x2C, Key::Z}, ScanRow{0x2D, Key::X}, ScanRow{0x2E, Key::C}, ScanRow{0x2F, Key::V},
    ScanRow{0x30, Key::B}, ScanRow{0x31, Key::N}, ScanRow{0x32, Key::M},
    ScanRow{0x33, Key::Comma}, ScanRow{0x34, Key::Period}, ScanRow{0x35, Key::Slash},
    ScanRow{0x37, Key::KeypadStar}, ScanRow{0x39, Key::Space},
    ScanRow{0x3B, Key::F1}, ScanRow{0x3C, Key::F2}, ScanRow{0x3D, Key::F3}, ScanRow{0x3E, Key::F4},
    ScanRow{0x3F, Key::F5}, ScanRow{0x40, Key::F6}, ScanRow{0x41, Key::F7}, ScanRow{0x42, Key::F8},
    ScanRow{0x43, Key::F9}, ScanRow{0x44, Key::F10},
    ScanRow{0x47, Key::Keypad7}, ScanRow{0x48, Key::Keypad8}, ScanRow{0x49, Key::Keypad9},
    ScanRow{0x4A, Key::KeypadMinus},
    ScanRow{0x4B, Key::Keypad4}, ScanRow{0x4C, Key::Keypad5}, ScanRow{0x4D, Key::Keypad6},
    ScanRow{0x4E, Key::KeypadPlus},
    ScanRow{0x4F, Key::Keypad1}, ScanRow{0x50, Key::Keypad2}, ScanRow{0x51, Key::Keypad3},
    ScanRow{0x52, Key::Keypad0}, ScanRow{0x53, Key::KeypadPeriod},
    ScanRow{0x57, Key::F11}, ScanRow{0x58, Key::F12},
};

// The keys the enhanced-key flag marks: the grey block and the keypad's
// Enter and slash, which share their scan codes with other keys.
constexpr std::array enhancedScans{
    ScanRow{0x1C, Key::KeypadEnter}, ScanRow{0x35, Key::KeypadSlash},
    ScanRow{0x47, Key::Home}, ScanRow{0x48, Key::Up}, ScanRow{0x49, Key::PageUp},
    ScanRow{0x4B, Key::Left}, ScanRow{0x4D, Key::Right},
    ScanRow{0x4F, Key::End}, ScanRow{0x50, Key::Down}, ScanRow{0x51, Key::PageDown},
    ScanRow{0x52, Key::Insert}, ScanRow{0x53, Key::Delete},
};
// clang-format on

template <std::size_t n>
std::optional<Key> lookUp(const std::array<ScanRow, n>& rows, uint16_t scan) {
    for (const ScanRow& row : rows) {
        if (row.scan == scan) return row.key;
    }
    return std::nullopt;
}

std::optional<Key> keyAt(const ConsoleKeyEvent& event) {
    if ((event.controlState & control::enhancedKey) != 0) {
        if (auto key = lookUp(enhancedScans, event.scan)) return key;
    }
    return lookUp(plainScans, event.scan);
}

bool isKeypadDigitOrPeriod(Key key) {
    return (key >= Key::Keypad0 && key <= Key::Keypad9) || key == Key::KeypadPeriod;
}

// A keypad digit key that reports no digit's virtual key works as a cursor
// key: NumLock is off, or Shift is held with it on. (Consoles that never set
// the enhanced-key flag report the grey cursor keys this way too.)
bool keypadAsCursorKey(const ConsoleKeyEvent& event) {
    return !(event.virtualKey >= vk::numpad0 && event.virtualKey <= vk::numpad9) &&
           event.virtualKey != vk::decimal;
}

pc::HeldKeys heldOf(const ConsoleKeyEvent& event) {
    const uint32_t state = event.controlState;
    return {.shift = (state & control::shift) != 0,
            .ctrl = (state & (control::leftCtrl | control::rightCtrl)) != 0,
            .alt = (state & (control::leftAlt | control::rightAlt)) != 0,
            // reported as the right Alt with the left Ctrl
            .altGraph = (state & control::rightAlt) != 0 && (state & control::leftCtrl) != 0};
}

}  // namespace

std::optional<pc::BiosKey> consoleKey(const ConsoleKeyEvent& event) {
    const pc::HeldKeys held = heldOf(event);
    if (event.virtualKey == vk::cancel) return pc::BiosKey{0, 0, held.bits()};
    std::optional<Key> key = keyAt(event);
    const char16_t typed = event.character;
    // Half of a pair of surrogates stands for a character the PC does not have.
    if (typed >= 0xD800 && typed < 0xE000) return std::nullopt;
    if (typed >= 0x20 && typed != 0x7F && !held.commandKeys())
        return pc::typedKey(typed, key, held.bits());
    if (held.commandKeys() && event.virtualKey >= vk::letterA && event.virtualKey <= vk::letterZ) {
        key = pc::letterKey(event.virtualKey);
    }
    if (!key) return std::nullopt;
    pc::Modifiers column = held.column();
    // The keypad's digits as cursor keys are what Shift makes of them with NumLock on.
    if (isKeypadDigitOrPeriod(*key) && keypadAsCursorKey(event)) column.shift = true;
    auto result = pc::pcKey(*key, column);
    if (result) result->held = held.bits();
    return result;
}

pc::BiosKey ctrlCKey() {
    auto key = pc::pcKey(Key::C, {.ctrl = true});
    return *key;
}

pc::BiosKey ctrlBreakKey() {
    return pc::BiosKey{0, 0, pc::shift::ctrl};
}

}  // namespace windows
