#pragma once
#include <string_view>

// The one rule for what a run of hofedit stopped by SIGKILL, a power cut or
// the task manager left behind, and may thus be removed by a later run. Pure,
// with no system call, so that the Win32 calls judge by it as well.
namespace posix {

// The prefixes of hofedit's temporaries: the backup copy's, beside the file
// it replaces, and the history's, in its folder.
inline constexpr std::string_view copyTemporaryPrefix = ".hofedit-copy-";
inline constexpr std::string_view versionTemporaryPrefix = ".new-";
// A temporary last written longer ago than this is no write in progress:
// hofedit's temporaries are written and renamed within moments.
inline constexpr long long staleAfterSeconds = 60;

namespace detail {
constexpr bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace detail

// Whether name is one hofedit gives its temporaries with that prefix: the
// prefix followed by "<digits>-<digits>".
constexpr bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    return dash != std::string_view::npos && detail::allDigits(name.substr(0, dash)) &&
           detail::allDigits(name.substr(dash + 1));
}

// Whether an entry of that name is a temporary of ours left behind: named so,
// a regular file itself (never a link, nor what one leads to), last written
// more than staleAfterSeconds ago.
constexpr bool isStaleTemporary(std::string_view name, std::string_view prefix, bool regularFile,
                                long long secondsSinceWritten) {
    return regularFile && secondsSinceWritten > staleAfterSeconds && isTemporaryName(name, prefix);
}

}  // namespace posix
