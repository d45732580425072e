/*
 * Maps a Win32 error code to fixed English words through one switch, keeping no state and never
 * asking the system for its text.
 */
#include "windows/Win32ErrorText.h"

namespace windows {

std::string errorText(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
            return "No such file or directory";
        case ERROR_DIRECTORY:
            return "Not a directory";
        case ERROR_ACCESS_DENIED:
            return "Permission denied";
        // Win32 reports a full disk under either code.
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "No space left on device";
        default:
            // The number is decimal: ERROR_SHARING_VIOLATION gives "Windows error 32".
            return "Windows error " + std::to_string(error);
    }
}

}  // namespace windows
