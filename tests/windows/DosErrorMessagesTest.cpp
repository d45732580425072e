/*
 * Checks how Win32 error codes are turned into the messages and decisions of the DOS-style file
 * code. Each row of one table gives a system code and what the dos functions should make of it
 * when opening, transferring and searching. One loop puts every row through all of them, so a new
 * code needs only a new row.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"

namespace {

namespace message = failure::message;

// Win32's codes, by the names the system gives them: the report's messages
// as DOS's extended errors give them, and what the file code makes of each.
TEST(DosErrorMessagesTest, Win32CodesReadAsDosExtendedErrors) {
    // Opening and transferring have columns of their own because the same code can mean different
    // things: a full disk is a path/file access error on opening, but diskFull during a transfer.
    const struct {
        const char* what;
        DWORD error;
        int onOpen;
        int onTransfer;
        // For the device errors from ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31) this is
        // the code less 19: not ready is 21 and gives 2, a write fault is 29 and gives 10. Missing
        // media and a vanished device are also expected as 2.
        int inSearch;  // the critical-error code a search meets
        bool refused;  // a lesser access is tried next
    } cases[] = {
        {"file not found", ERROR_FILE_NOT_FOUND, message::pathNotFound,
         message::pathFileAccessError, 0, false},
        {"path not found", ERROR_PATH_NOT_FOUND, message::pathNotFound,
         message::pathFileAccessError, 0, false},
        {"access denied", ERROR_ACCESS_DENIED, message::pathFileAccessError,
         message::pathFileAccessError, 0, true},
        {"too many open files", ERROR_TOO_MANY_OPEN_FILES, message::pathFileAccessError,
         message::pathFileAccessError, 0, false},
        {"write-protected", ERROR_WRITE_PROTECT, message::pathFileAccessError,
         message::permissionDenied, 0, true},
        {"unknown unit", ERROR_BAD_UNIT, message::deviceUnavailable, message::deviceUnavailable, 1,
         false},
        {"not ready", ERROR_NOT_READY, message::diskNotReady, message::diskNotReady, 2, false},
        {"data error", ERROR_CRC, message::deviceIoError, message::deviceIoError, 4, false},
        {"unknown media", ERROR_NOT_DOS_DISK, message::diskMediaError, message::diskMediaError, 7,
         false},
        {"write fault", ERROR_WRITE_FAULT, message::deviceFault, message::deviceFault, 10, false},
        {"general failure", ERROR_GEN_FAILURE, message::deviceIoError, message::deviceIoError, 12,
         false},
        {"sharing violation", ERROR_SHARING_VIOLATION, message::permissionDenied,
         message::permissionDenied, 0, false},
        {"lock violation", ERROR_LOCK_VIOLATION, message::permissionDenied,
         message::permissionDenied, 0, false},
        {"disk full", ERROR_DISK_FULL, message::pathFileAccessError, message::diskFull, 0, false},
        {"handle disk full", ERROR_HANDLE_DISK_FULL, message::pathFileAccessError,
         message::diskFull, 0, false},
        {"no media in drive", ERROR_NO_MEDIA_IN_DRIVE, message::diskNotReady, message::diskNotReady,
         2, false},
        {"device gone", ERROR_DEV_NOT_EXIST, message::deviceUnavailable, message::deviceUnavailable,
         2, false},
        {"name invalid", ERROR_INVALID_NAME, message::pathNotFound, message::pathFileAccessError, 0,
         false},
        {"not a directory", ERROR_DIRECTORY, message::pathNotFound, message::pathFileAccessError, 0,
         false},
        {"a code without a row", ERROR_INVALID_PARAMETER, message::pathFileAccessError,
         message::pathFileAccessError, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dos functions are given an int, while DWORD is unsigned; codes this small keep their
        // value.
        const int error = static_cast<int>(c.error);
        EXPECT_EQ(dos::messageForOpenError(error), c.onOpen);
        EXPECT_EQ(dos::messageForTransferError(error), c.onTransfer);
        EXPECT_EQ(dos::criticalCodeForSearchError(error), c.inSearch);
        EXPECT_EQ(dos::accessRefused(error), c.refused);
        // Needs no column: the write-protected row alone expects true. It differs from refused,
        // which is also true for access denied.
        EXPECT_EQ(dos::writeProtected(error), c.error == ERROR_WRITE_PROTECT);
        EXPECT_FALSE(dos::interrupted(error));
    }
    // A flush the device doesn't offer has to be told apart from a real write fault, which must
    // not pass as merely unsupported.
    EXPECT_TRUE(dos::flushUnsupported(ERROR_INVALID_FUNCTION));
    EXPECT_FALSE(dos::flushUnsupported(ERROR_WRITE_FAULT));
}

}  // namespace
