#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace terminal {

// String capabilities of one terminfo entry (key strings, the keypad transmit
// switches smkx/rmkx, ...), read once and kept as plain strings.
class Terminfo {
  public:
    // Reads the named capabilities of the entry. None when the name is null or
    // empty or the database has no such entry. Prints nothing and leaves the
    // curses library's current terminal as it was.
    static std::optional<Terminfo> load(const char* terminalName,
                                        std::span<const std::string_view> capabilities);
    static std::optional<Terminfo> load(const char* terminalName,
                                        std::initializer_list<std::string_view> capabilities) {
        return load(terminalName, std::span(capabilities.begin(), capabilities.size()));
    }

    bool has(std::string_view capability) const { return strings_.contains(capability); }
    // The capability's string; empty when the entry lacks it.
    std::string_view string(std::string_view capability) const;

    // The entry's strings that switch the keypad (and cursor keys) to
    // application mode and back; empty where the entry has none.
    std::string_view keypadTransmitOn() const { return string("smkx"); }
    std::string_view keypadTransmitOff() const { return string("rmkx"); }

  private:
    std::map<std::string, std::string, std::less<>> strings_;
};

}  // namespace terminal
