// Win32's error codes, the one kind every Win32 seam reports (they are DOS's
// extended error codes, and beyond them Win32's own), in one table: the
// report's messages that take the errno table's place where the calls are
// Win32's, the words the commands say, and the errno of the POSIX calls
// mingw-w64 lacks.
#include "windows/Win32Errors.h"

#include <array>
#include <cerrno>
#include <string_view>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"
#include "windows/WideText.h"

namespace windows {

namespace {

using namespace failure::message;

// The critical errors, which DOS's handler is given 19 below their codes.
constexpr DWORD firstCritical = ERROR_WRITE_PROTECT;
constexpr DWORD lastCritical = ERROR_GEN_FAILURE;

struct ErrorRow {
    DWORD error;
    int onOpen;
    int onTransfer;
    int inSearch;  // the critical-error code a directory search meets (0: none)
    const char* words;
    int posix;
};

constexpr const char* noSuchFile = "No such file or directory";
constexpr const char* inputOutput = "Input/output error";
constexpr const char* noSpace = "No space left on device";
constexpr const char* noDevice = "No such device";
constexpr const char* exists = "File exists";

// clang-format off
constexpr std::array errorRows{
    //       Win32's code                  on open              on transfer          in a search
    ErrorRow{ERROR_INVALID_FUNCTION,       pathFileAccessError, pathFileAccessError, 0,  "Operation not supported",   ENOSYS},
    ErrorRow{ERROR_FILE_NOT_FOUND,         pathNotFound,        pathFileAccessError, 0,  noSuchFile,                  ENOENT},
    ErrorRow{ERROR_PATH_NOT_FOUND,         pathNotFound,        pathFileAccessError, 0,  noSuchFile,                  ENOENT},
    ErrorRow{ERROR_TOO_MANY_OPEN_FILES,    pathFileAccessError, pathFileAccessError, 0,  "Too many open files",       EMFILE},
    ErrorRow{ERROR_ACCESS_DENIED,          pathFileAccessError, pathFileAccessError, 0,  "Permission denied",         EACCES},
    ErrorRow{ERROR_INVALID_HANDLE,         pathFileAccessError, pathFileAccessError, 0,  "Bad file descriptor",       EBADF},
    ErrorRow{ERROR_INVALID_DRIVE,          pathNotFound,        pathFileAccessError, 0,  noSuchFile,                  ENOENT},
    // The critical errors, as their handler maps them for any call; opening
    // a file for writing on a write-protected disk is refused like any other
    // access, and the file opens for reading only.
    ErrorRow{ERROR_WRITE_PROTECT,          pathFileAccessError, permissionDenied,    0,  "Disk write-protected",      EROFS},
    ErrorRow{ERROR_BAD_UNIT,               deviceUnavailable,   deviceUnavailable,   1,  noDevice,                    ENODEV},
    ErrorRow{ERROR_NOT_READY,              diskNotReady,        diskNotReady,        2,  "Drive not ready",           ENXIO},
    ErrorRow{ERROR_BAD_COMMAND,            deviceIoError,       deviceIoError,       3,  inputOutput,                 EIO},
    ErrorRow{ERROR_CRC,                    deviceIoError,       deviceIoError,       4,  "Data error (CRC)",          EIO},
    ErrorRow{ERROR_BAD_LENGTH,             deviceIoError,       deviceIoError,       5,  inputOutput,                 EIO},
    ErrorRow{ERROR_SEEK,                   deviceIoError,       deviceIoError,       6,  "Seek error",                EIO},
    ErrorRow{ERROR_NOT_DOS_DISK,           diskMediaError,      diskMediaError,      7,  "Unknown media type",        EIO},
    ErrorRow{ERROR_SECTOR_NOT_FOUND,       deviceIoError,       deviceIoError,       8,  "Sector not found",          EIO},
    ErrorRow{ERROR_OUT_OF_PAPER,           deviceIoError,       deviceIoError,       9,  "Printer out of paper",      EIO},
    ErrorRow{ERROR_WRITE_FAULT,            deviceFault,         deviceFault,         10, "Write fault",               EIO},
    ErrorRow{ERROR_READ_FAULT,             deviceIoError,       deviceIoError,       11, "Read fault",                EIO},
    ErrorRow{ERROR_GEN_FAILURE,            deviceIoError,       deviceIoError,       12, "General failure",           EIO},
    // A sharing or lock violation, whatever the call.
    ErrorRow{ERROR_SHARING_VIOLATION,      permissionDenied,    permissionDenied,    0,  "In use by another program", EACCES},
    ErrorRow{ERROR_LOCK_VIOLATION,         permissionDenied,    permissionDenied,    0,  "Locked by another program", EACCES},
    ErrorRow{ERROR_SHARING_BUFFER_EXCEEDED, permissionDenied,   permissionDenied,    0,  "Too many files shared",     EACCES},
    ErrorRow{ERROR_HANDLE_DISK_FULL,       pathFileAccessError, diskFull,            0,  noSpace,                     ENOSPC},
    ErrorRow{ERROR_DISK_FULL,              pathFileAccessError, diskFull,            0,  noSpace,                     ENOSPC},
    ErrorRow{ERROR_FILE_TOO_LARGE,         pathFileAccessError, diskFull,            0,  "File too large",            EFBIG},
    ErrorRow{ERROR_FILE_EXISTS,            pathFileAccessError, pathFileAccessError, 0,  exists,                      EEXIST},
    ErrorRow{ERROR_ALREADY_EXISTS,         pathFileAccessError, pathFileAccessError, 0,  exists,                      EEXIST},
    ErrorRow{ERROR_INVALID_NAME,           pathNotFound,        pathFileAccessError, 0,  "Invalid file name",         ENOENT},
    ErrorRow{ERROR_FILENAME_EXCED_RANGE,   pathNotFound,        pathFileAccessError, 0,  "File name too long",        ENAMETOOLONG},
    ErrorRow{ERROR_DIRECTORY,              pathNotFound,        pathFileAccessError, 0,  "Not a directory",           ENOTDIR},
    // The disk failing outside the critical errors' range, as DOS's trap sees it.
    ErrorRow{ERROR_DEV_NOT_EXIST,          deviceUnavailable,   deviceUnavailable,   2,  noDevice,                    ENODEV},
    ErrorRow{ERROR_NO_MEDIA_IN_DRIVE,      diskNotReady,        diskNotReady,        2,  "No disk in the drive",      ENXIO},
    ErrorRow{ERROR_IO_DEVICE,              deviceIoError,       deviceIoError,       12, inputOutput,                 EIO},
    ErrorRow{ERROR_UNRECOGNIZED_MEDIA,     diskMediaError,      diskMediaError,      0,  "Unrecognized media",        EIO},
};
// clang-format on

constexpr ErrorRow unlisted{0, pathFileAccessError, pathFileAccessError, 0, nullptr, EACCES};

// Each code in one row (a second would go unread), and each critical error
// in a row that gives its handler's code.
consteval bool eachCodeOnce() {
    const auto rowsOf = [](DWORD error) {
        int rows = 0;
        for (const ErrorRow& row : errorRows) rows += row.error == error ? 1 : 0;
        return rows;
    };
    for (const ErrorRow& row : errorRows) {
        if (rowsOf(row.error) != 1) return false;
        const bool critical = row.error >= firstCritical && row.error <= lastCritical;
        if (critical && row.inSearch != static_cast<int>(row.error - firstCritical)) return false;
    }
    for (DWORD error = firstCritical; error <= lastCritical; ++error) {
        if (rowsOf(error) != 1) return false;
    }
    return true;
}
static_assert(eachCodeOnce());

const ErrorRow& rowFor(DWORD error) {
    for (const ErrorRow& row : errorRows) {
        if (row.error == error) return row;
    }
    return unlisted;
}

const ErrorRow& rowFor(int error) {
    return rowFor(static_cast<DWORD>(error));
}

}  // namespace

// A code without a row in the system's own words (the user's language), with
// its number; by its number alone where the system has no words for it.
std::string errorText(DWORD error) {
    if (const char* words = rowFor(error).words; words != nullptr) return words;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    if (text != nullptr) LocalFree(text);
    while (!words.empty() &&
           std::wstring_view(L" .\r\n").find(words.back()) != std::wstring_view::npos)
        words.pop_back();
    const std::string number = "Windows error " + std::to_string(error);
    return words.empty() ? number : narrow(words) + " (" + number + ")";
}

int posixError(DWORD error) {
    return rowFor(error).posix;
}

}  // namespace windows

namespace dos {

int messageForOpenError(int error) {
    return windows::rowFor(error).onOpen;
}

int messageForTransferError(int error) {
    return windows::rowFor(error).onTransfer;
}

int criticalCodeForSearchError(int error) {
    return windows::rowFor(error).inSearch;
}

std::string errorText(int error) {
    return windows::errorText(static_cast<DWORD>(error));
}

bool accessRefused(int error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

bool writeProtected(int error) {
    return error == ERROR_WRITE_PROTECT;
}

bool interrupted(int) {
    return false;
}

bool flushUnsupported(int error) {
    return error == ERROR_INVALID_FUNCTION;
}

bool noRoom(int error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// LockFileEx refuses at once with a lock violation (an asynchronous handle's
// call would be pending instead).
bool lockHeld(int error) {
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

}  // namespace dos
