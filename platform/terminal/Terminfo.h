#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace terminal {

// Capabilities of one terminfo entry (key strings, the keypad transmit
// switches smkx/rmkx, the output strings, numbers and flags), read once and
// kept as plain values.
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
    // The same with numeric capabilities (colors, ...) and flags (bce, am, ...) as well.
    static std::optional<Terminfo> load(const char* terminalName,
                                        std::span<const std::string_view> strings,
                                        std::span<const std::string_view> numbers,
                                        std::span<const std::string_view> flags);

    // The database names a hardcopy terminal (one load() does not read).
    static bool isHardcopy(const char* terminalName);

    bool has(std::string_view capability) const { return strings_.contains(capability); }
    // The capability's string; empty when the entry lacks it.
    std::string_view string(std::string_view capability) const;
    // The numeric capability; -1 when the entry lacks it.
    int number(std::string_view capability) const;
    bool flag(std::string_view capability) const { return flags_.contains(capability); }

    // A parameterised string (cup, setaf, ...) with its parameters filled in,
    // padding left out. Needs no current terminal.
    static std::string expand(std::string_view capability, int first, int second = 0,
                              int third = 0);
    // Terminfo padding ("$<5>", "$<2*/>") is a delay for tputs, not text to send.
    static std::string withoutPadding(std::string_view capability);

    // The entry's strings that switch the keypad (and cursor keys) to
    // application mode and back; empty where the entry has none.
    std::string_view keypadTransmitOn() const { return string("smkx"); }
    std::string_view keypadTransmitOff() const { return string("rmkx"); }

  private:
    std::map<std::string, std::string, std::less<>> strings_;
    std::map<std::string, int, std::less<>> numbers_;
    std::set<std::string, std::less<>> flags_;
};

}  // namespace terminal
