/*
 * Answers lstat from Win32 file attributes, sorting a path into link, folder or regular file, with
 * a failure turned into errno and -1.
 */
#include <windows.h>

#include <cerrno>

#include "windows/PosixCompat.h"
#include "windows/WideText.h"
#include "windows/Win32Errors.h"

extern "C" int lstat(const char* path, struct stat* status) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(windows::widen(path).c_str(), GetFileExInfoStandard, &data)) {
        errno = windows::posixError(GetLastError());
        return -1;
    }
    *status = {};
    // Tested before the folder bit: a junction carries both and would pass for a folder.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        status->st_mode = 0;  // a link: neither a file nor a folder here
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status->st_mode = S_IFDIR | S_IREAD | S_IWRITE;
    } else {
        status->st_mode = S_IFREG | S_IREAD;
        // Write permission mirrors the read-only attribute.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) status->st_mode |= S_IWRITE;
    }
    status->st_size = static_cast<off_t>(data.nFileSizeLow);
    return 0;
}
