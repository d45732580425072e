// The parts of dos/ that ask the file system about names, on Win32: the
// directory listing of a search (its error Win32's code, as every Win32 seam
// reports: Win32Errors.h) and the backup copy.
#include <windows.h>

#include <string>

#include "dos/CopyFile.h"
#include "dos/DirectoryEntries.h"
#include "windows/WideText.h"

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

std::wstring temporaryBeside(const std::wstring& target) {
    static unsigned count = 0;
    return directoryOf(target) + L"\\.hofedit-copy-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++count);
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

// Into a temporary file beside the target, flushed, then moved over the
// target with the move itself written through, so that a failed copy leaves
// no half-written target. The copy keeps the source's attributes and times.
bool copyFileReplacing(const std::string& source, const std::string& target) {
    const std::wstring from = windows::widen(source);
    const std::wstring to = windows::widen(target);
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const std::wstring temporary = temporaryBeside(to);
    if (!CopyFileW(from.c_str(), temporary.c_str(), TRUE)) return false;
    // A read-only copy could not be flushed; its attributes come back after.
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    const HANDLE copy = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    bool copied = copy != INVALID_HANDLE_VALUE && FlushFileBuffers(copy);
    if (copy != INVALID_HANDLE_VALUE) copied = CloseHandle(copy) && copied;
    copied = copied && SetFileAttributesW(temporary.c_str(), attributes);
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
    return true;
}

// Copied at once; the step only tells how it went.
// The file expected is not checked: Win32's names lead to no other file here.
std::function<bool()> copyFileReplacingLater(const std::string& source, const std::string& target,
                                             std::optional<FileIdentity>) {
    const bool copied = copyFileReplacing(source, target);
    return [copied] { return copied; };
}

// Copied at once, as above: the target is named at once too.
std::function<bool()> copyFileReplacingLater(const std::string& source, TargetNamer targetIn,
                                             std::optional<FileIdentity> expected) {
    return copyFileReplacingLater(source, targetIn(""), expected);
}

}  // namespace dos
