// cli/Directory.h on Win32: the file system finds names without regard to
// case already, and names are UTF-8 on the program's side.
#include <windows.h>

#include <string>

#include "cli/Directory.h"
#include "cli/Failure.h"
#include "windows/WideText.h"
#include "windows/Win32Errors.h"

namespace cli {

namespace {

[[noreturn]] void fail(const std::string& directory, DWORD error) {
    throw Failure("cannot use directory '" + directory + "': " + windows::errorText(error));
}

}  // namespace

void enterDirectory(const std::string& directory) {
    const std::wstring wide = windows::widen(directory);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) fail(directory, GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) fail(directory, ERROR_DIRECTORY);
    if (!SetCurrentDirectoryW(wide.c_str())) fail(directory, GetLastError());
    // The file is looked up by listing the directory, so it must be readable too.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(L".\\*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) fail(directory, error);
        return;
    }
    FindClose(search);
}

std::string directoryNamedBy(const std::string& argument) {
    const auto slash = argument.find_last_of("/\\:");
    const std::string name = slash == std::string::npos ? argument : argument.substr(slash + 1);
    if (CompareStringOrdinal(windows::widen(name).c_str(), -1, L"HALLFAME", -1, TRUE) != CSTR_EQUAL)
        return argument;
    const DWORD attributes = GetFileAttributesW(windows::widen(argument).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return argument;
    if (slash == std::string::npos) return ".";
    // A root (C:\, \) or a drive's current folder (C:) keeps its separator.
    const bool root = slash == 0 || argument[slash] == ':' || argument[slash - 1] == ':';
    return argument.substr(0, root ? slash + 1 : slash);
}

std::string currentDirectory() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(length, L'\0');
    const DWORD got = GetCurrentDirectoryW(length, path.data());
    if (got == 0 || got >= length) return ".";
    path.resize(got);
    return windows::narrow(path);
}

// After a separator of either kind, or a drive alone ("C:HALLFAME" is in that
// drive's current folder), nothing more is put between.
std::string joinedPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    return last == '\\' || last == '/' || last == ':' ? directory + name : directory + "\\" + name;
}

}  // namespace cli
