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
    set_curterm(previous);
    del_curterm(ours);
    return entry;
}

std::string_view Terminfo::string(std::string_view capability) const {
    const auto it = strings_.find(capability);
    return it == strings_.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace terminal
