/*
 * Lists the entries of a folder that start with a prefix and deletes those that the shared rule in
 * posix judges left behind, from their name, kind and age. No failure is reported to the caller.
 */
#include "windows/Win32StaleTemporaries.h"

#include <windows.h>

#include "posix/StaleTemporary.h"
#include "windows/WideText.h"

namespace windows {

namespace {

// 100-nanosecond steps since 1601, as Win32 counts them.
long long ticksOf(const FILETIME& time) {
    // Widened before the shift, or the high half would be lost.
    return static_cast<long long>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime);
}

}  // namespace

void removeStaleTemporaries(const std::wstring& folder, std::string_view prefix) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\" + widen(std::string(prefix)) + L"*";
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    do {
        const bool regular =
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                       FILE_ATTRIBUTE_DEVICE)) == 0;
        // 10,000,000 steps make a second: a difference of 610,000,000 gives 61, just past the
        // limit of 60. A write time in the future gives a negative age, never stale.
        const long long seconds = (ticksOf(now) - ticksOf(found.ftLastWriteTime)) / 10'000'000;
        // The pattern is only a first sieve: ".new-abc" matches it but is kept here.
        if (!posix::isStaleTemporary(narrow(found.cFileName), prefix, regular, seconds)) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        // A copy stopped once it took a read-only source's attributes is read-only.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace windows
