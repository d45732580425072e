#include "terminal/Terminfo.h"

#include <mutex>

// term.h defines a macro for every capability name: keep it last and out of headers.
#include <curses.h>
#include <term.h>

namespace terminal {

namespace {

// setupterm and tigetstr work on the library's one current terminal.
std::mutex curtermMutex;

}  // namespace

std::optional<Terminfo> Terminfo::load(const char* terminalName,
                                       std::span<const std::string_view> capabilities) {
    return load(terminalName, capabilities, {}, {});
}

std::optional<Terminfo> Terminfo::load(const char* terminalName,
                                       std::span<const std::string_view> capabilities,
                                       std::span<const std::string_view> numbers,
                                       std::span<const std::string_view> flags) {
    if (terminalName == nullptr || *terminalName == '\0') return std::nullopt;
    const std::lock_guard lock(curtermMutex);

    // setupterm installs the entry it reads as the current terminal; put the
    // caller's back and free ours, so reading an entry changes nothing else.
    TERMINAL* const previous = set_curterm(nullptr);
    int status = 0;
    // No file descriptor: the entry is only read, never used on a terminal.
    // A status pointer keeps setupterm from printing when the entry is missing.
    const int result = setupterm(terminalName, -1, &status);
    TERMINAL* const ours = set_curterm(previous);
    if (result != OK || status != 1 || ours == nullptr) {
        if (ours != nullptr) del_curterm(ours);
        return std::nullopt;
    }

    Terminfo entry;
    set_curterm(ours);
    for (std::string_view name : capabilities) {
        const std::string capability(name);
        const char* value = tigetstr(capability.c_str());
        // Absent or cancelled gives null; a name that is no string capability, (char*)-1.
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
        entry.strings_.emplace(capability, value);
    }
    for (std::string_view name : numbers) {
        const std::string capability(name);
        // Absent, cancelled or no numeric capability: negative.
        const int value = tigetnum(capability.c_str());
        if (value >= 0) entry.numbers_.emplace(capability, value);
    }
    for (std::string_view name : flags) {
        const std::string capability(name);
        if (tigetflag(capability.c_str()) > 0) entry.flags_.insert(capability);
    }
    set_curterm(previous);
    del_curterm(ours);
    return entry;
}

std::string_view Terminfo::string(std::string_view capability) const {
    const auto it = strings_.find(capability);
    return it == strings_.end() ? std::string_view() : std::string_view(it->second);
}

bool Terminfo::isHardcopy(const char* terminalName) {
    if (terminalName == nullptr || *terminalName == '\0') return false;
    const std::lock_guard lock(curtermMutex);
    TERMINAL* const previous = set_curterm(nullptr);
    int status = 0;
    // setupterm refuses a hardcopy entry with status 1.
    const int result = setupterm(terminalName, -1, &status);
    TERMINAL* const ours = set_curterm(previous);
    if (ours != nullptr) del_curterm(ours);
    return result != OK && status == 1;
}

int Terminfo::number(std::string_view capability) const {
    const auto it = numbers_.find(capability);
    return it == numbers_.end() ? -1 : it->second;
}

std::string Terminfo::expand(std::string_view capability, int first, int second, int third) {
    const std::string pattern(capability);
    // tiparm works on its own copy of the parameters; it takes no current terminal.
    const char* value = tiparm(pattern.c_str(), first, second, third);
    return value == nullptr ? std::string() : withoutPadding(value);
}

std::string Terminfo::withoutPadding(std::string_view capability) {
    std::string out;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (capability.compare(i, 2, "$<") == 0) {
            const auto end = capability.find('>', i);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        out += capability[i];
    }
    return out;
}

}  // namespace terminal
