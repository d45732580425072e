// The parts of dos/ that ask the file system about names, on Win32: the
// directory listing of a search (its error Win32's code, as every Win32 seam
// reports: Win32Errors.h) and the backup copy.
#include <windows.h>

#include <string>

#include "dos/CopyFile.h"
#include "dos/DirectoryEntries.h"
#include "posix/StaleTemporary.h"
#include "windows/WideText.h"
#include "windows/Win32StaleTemporaries.h"

namespace dos {

namespace {

std::wstring directoryOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash == 0 ? 1 : slash);
}

// Win32's attribute bits below 40h are DOS's own.
constexpr DWORD dosAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                FILE_ATTRIBUTE_ARCHIVE;

// Named as the POSIX build names its temporaries (prefix, "<digits>-<digits>"),
// so that one rule tells a stale one of ours: this process and a count that
// no other copy of this process has used.
std::wstring temporaryBeside(const std::wstring& target) {
    static unsigned count = 0;
    return directoryOf(target) + L"\\" + windows::widen(std::string(posix::copyTemporaryPrefix)) +
           std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64() * 1000 + ++count % 1000);
}

bool copyHandle(HANDLE from, HANDLE to) {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return false;
        if (got == 0) return true;
        for (DWORD done = 0; done < got;) {
            DWORD put = 0;
            if (!WriteFile(to, buffer.data() + done, got - done, &put, nullptr) || put == 0)
                return false;
            done += put;
        }
    }
}

}  // namespace

DirectoryListing listDirectory(const std::string& directory,
                               const std::function<bool(std::string_view)>& wanted) {
    DirectoryListing listing;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = windows::widen(directory) + L"\\*";
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A directory with nothing in it, not even "." (a drive's root).
        listing.opened = error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
        if (!listing.opened) listing.error = static_cast<int>(error);
        return listing;
    }
    listing.opened = true;
    do {
        const std::string name = windows::narrow(found.cFileName);
        if (name == "." || name == ".." || !wanted(name)) continue;
        const auto size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        listing.entries.push_back(
            {name, static_cast<uint8_t>(found.dwFileAttributes & dosAttributes), size});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) listing.error = static_cast<int>(error);
    FindClose(search);
    return listing;
}

// Looked up alone, the name as the directory spells it.
std::optional<DirectoryEntry> entryNamed(const std::string& directory, const std::string& name) {
    WIN32_FIND_DATAW found{};
    const std::wstring path = windows::widen(directory) + L"\\" + windows::widen(name);
    const HANDLE search =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    const auto size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return DirectoryEntry{windows::narrow(found.cFileName),
                          static_cast<uint8_t>(found.dwFileAttributes & dosAttributes), size};
}

// Into a temporary file beside the target that no other program may open or
// remove while it is written, flushed, then moved over the target with the
// move itself written through, so that a failed copy leaves no half-written
// target. The copy keeps the source's attributes and its times, the times
// set only once it is moved: until then it is as young as its write, which
// another run's sweep leaves alone.
bool copyFileReplacing(const std::string& source, const std::string& target) {
    const std::wstring from = windows::widen(source);
    const std::wstring to = windows::widen(target);
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &status) ||
        (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    // The editor holds the file open as it runs.
    const HANDLE in = CreateFileW(from.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    const std::wstring temporary = temporaryBeside(to);
    const HANDLE copy = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    bool copied = copy != INVALID_HANDLE_VALUE && copyHandle(in, copy) && FlushFileBuffers(copy);
    CloseHandle(in);
    if (copy == INVALID_HANDLE_VALUE) return false;
    copied = CloseHandle(copy) && copied;
    copied = copied && SetFileAttributesW(temporary.c_str(), status.dwFileAttributes);
    // A read-only backup is replaced as a POSIX rename replaces it.
    const DWORD old = GetFileAttributesW(to.c_str());
    if (copied && old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(to.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
    if (!copied || !MoveFileExW(temporary.c_str(), to.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temporary.c_str());
        return false;
    }
    const HANDLE moved = CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (moved != INVALID_HANDLE_VALUE) {
        SetFileTime(moved, nullptr, &status.ftLastAccessTime, &status.ftLastWriteTime);
        CloseHandle(moved);
    }
    return true;
}

// Copied at once; the step sweeps what a stopped copy left beside the target,
// and tells how the copy went.
// The file expected is not checked: Win32's names lead to no other file here.
std::function<bool()> copyFileReplacingLater(const std::string& source, const std::string& target,
                                             std::optional<FileIdentity>) {
    const bool copied = copyFileReplacing(source, target);
    return [copied, folder = directoryOf(windows::widen(target))] {
        windows::removeStaleTemporaries(folder, posix::copyTemporaryPrefix);
        return copied;
    };
}

// Copied at once, as above: the target is named at once too.
std::function<bool()> copyFileReplacingLater(const std::string& source, TargetNamer targetIn,
                                             std::optional<FileIdentity> expected) {
    return copyFileReplacingLater(source, targetIn(""), expected);
}

}  // namespace dos
