/*
 * Checks how Win32 error codes are read, mostly from one table whose rows give a code and the
 * message, search code, retry answer, words and errno expected for it. One loop puts every row
 * through the dos functions, which take the code as an int, and the windows functions, which take
 * the DWORD. Predicates that hold for just one or two codes have no column and are compared with
 * those codes by name. After the loop come the fallback texts for codes without words of their
 * own, and the test for a flush that is not supported.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"
#include "windows/Win32Errors.h"

namespace {

namespace message = failure::message;

// Win32's codes, by the names the system gives them: the report's messages
// as DOS's extended errors give them, what the file code makes of each, the
// words the commands say and the errno of the C library's calls.
TEST(Win32ErrorsTest, Win32CodesReadAsDosExtendedErrors) {
    // Opening and transferring have separate columns because one code can read differently in
    // each: a full disk is diskFull on a transfer but pathFileAccessError on an open.
    const struct {
        const char* what;
        DWORD error;
        int onOpen;
        int onTransfer;
        // 0 marks a code that is no critical error to a search, such as file not found; a drive
        // not ready gives 2 and a write fault 10.
        int inSearch;  // the critical-error code a search meets
        // A sharing violation has the same errno as access denied, EACCES, yet is false here, so
        // the errno cannot stand in for this column.
        bool refused;  // a lesser access is tried next
        // Null where the words come from the system and cannot be compared whole; the checks after
        // the loop take that code.
        const char* words;
        int posix;
    } cases[] = {
        {"file not found", ERROR_FILE_NOT_FOUND, message::pathNotFound,
         message::pathFileAccessError, 0, false, "No such file or directory", ENOENT},
        {"path not found", ERROR_PATH_NOT_FOUND, message::pathNotFound,
         message::pathFileAccessError, 0, false, "No such file or directory", ENOENT},
        {"access denied", ERROR_ACCESS_DENIED, message::pathFileAccessError,
         message::pathFileAccessError, 0, true, "Permission denied", EACCES},
        {"too many open files", ERROR_TOO_MANY_OPEN_FILES, message::pathFileAccessError,
         message::pathFileAccessError, 0, false, "Too many open files", EMFILE},
        {"write-protected", ERROR_WRITE_PROTECT, message::pathFileAccessError,
         message::permissionDenied, 0, true, "Disk write-protected", EROFS},
        {"unknown unit", ERROR_BAD_UNIT, message::deviceUnavailable, message::deviceUnavailable, 1,
         false, "No such device", ENODEV},
        {"not ready", ERROR_NOT_READY, message::diskNotReady, message::diskNotReady, 2, false,
         "Drive not ready", ENXIO},
        {"data error", ERROR_CRC, message::deviceIoError, message::deviceIoError, 4, false,
         "Data error (CRC)", EIO},
        {"unknown media", ERROR_NOT_DOS_DISK, message::diskMediaError, message::diskMediaError, 7,
         false, "Unknown media type", EIO},
        {"write fault", ERROR_WRITE_FAULT, message::deviceFault, message::deviceFault, 10, false,
         "Write fault", EIO},
        {"general failure", ERROR_GEN_FAILURE, message::deviceIoError, message::deviceIoError, 12,
         false, "General failure", EIO},
        {"sharing violation", ERROR_SHARING_VIOLATION, message::permissionDenied,
         message::permissionDenied, 0, false, "In use by another program", EACCES},
        {"lock violation", ERROR_LOCK_VIOLATION, message::permissionDenied,
         message::permissionDenied, 0, false, "Locked by another program", EACCES},
        {"disk full", ERROR_DISK_FULL, message::pathFileAccessError, message::diskFull, 0, false,
         "No space left on device", ENOSPC},
        {"handle disk full", ERROR_HANDLE_DISK_FULL, message::pathFileAccessError,
         message::diskFull, 0, false, "No space left on device", ENOSPC},
        {"file too large", ERROR_FILE_TOO_LARGE, message::pathFileAccessError, message::diskFull, 0,
         false, "File too large", EFBIG},
        {"no media in drive", ERROR_NO_MEDIA_IN_DRIVE, message::diskNotReady, message::diskNotReady,
         2, false, "No disk in the drive", ENXIO},
        {"device gone", ERROR_DEV_NOT_EXIST, message::deviceUnavailable, message::deviceUnavailable,
         2, false, "No such device", ENODEV},
        {"name invalid", ERROR_INVALID_NAME, message::pathNotFound, message::pathFileAccessError, 0,
         false, "Invalid file name", ENOENT},
        {"not a directory", ERROR_DIRECTORY, message::pathNotFound, message::pathFileAccessError, 0,
         false, "Not a directory", ENOTDIR},
        {"exists", ERROR_FILE_EXISTS, message::pathFileAccessError, message::pathFileAccessError, 0,
         false, "File exists", EEXIST},
        {"a code without a row", ERROR_INVALID_PARAMETER, message::pathFileAccessError,
         message::pathFileAccessError, 0, false, nullptr, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int error = static_cast<int>(c.error);
        EXPECT_EQ(dos::messageForOpenError(error), c.onOpen);
        EXPECT_EQ(dos::messageForTransferError(error), c.onTransfer);
        EXPECT_EQ(dos::criticalCodeForSearchError(error), c.inSearch);
        EXPECT_EQ(dos::accessRefused(error), c.refused);
        EXPECT_EQ(dos::writeProtected(error), c.error == ERROR_WRITE_PROTECT);
        // ERROR_TOO_MANY_OPEN_FILES is 4, the value of EINTR as well, so its row fails if a Win32
        // code is ever compared with an errno.
        EXPECT_FALSE(dos::interrupted(error));
        if (c.words != nullptr) {
            EXPECT_EQ(dos::errorText(error), c.words);
            EXPECT_EQ(windows::errorText(c.error), c.words);
        }
        EXPECT_EQ(windows::posixError(c.error), c.posix);
        // A file too large shares the diskFull message on a transfer but does not count as lack of
        // room.
        EXPECT_EQ(dos::noRoom(error),
                  c.error == ERROR_DISK_FULL || c.error == ERROR_HANDLE_DISK_FULL);
        // A sharing violation gives the same message and errno as a lock violation, so only the
        // code itself tells a held lock.
        EXPECT_EQ(dos::lockHeld(error), c.error == ERROR_LOCK_VIOLATION);
    }
    // Any other code in the system's words with its number, or by its number alone.
    const std::string other = dos::errorText(ERROR_INVALID_PARAMETER);
    // The system's words vary with its language, so only the ending is fixed. That ending is 19
    // characters long, and a size above 20 proves that some words stand before it.
    EXPECT_TRUE(other.ends_with(" (Windows error 87)") && other.size() > 20) << other;
    // System messages usually end in a line break, which would split the one-line report if it
    // were kept.
    EXPECT_EQ(other.find_first_of("\r\n"), std::string::npos) << other;
    // Bit 29 is set, which Windows keeps for applications' own codes, so the system has no text
    // for it and the decimal number stands alone.
    EXPECT_EQ(dos::errorText(0x2000ABCD), "Windows error 536914893");
    // An invalid function means the flush itself is not offered; a write fault is a real failure
    // and must not be excused as that.
    EXPECT_TRUE(dos::flushUnsupported(ERROR_INVALID_FUNCTION));
    EXPECT_FALSE(dos::flushUnsupported(ERROR_WRITE_FAULT));
}

}  // namespace
