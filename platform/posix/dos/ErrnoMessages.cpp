#include "dos/ErrnoMessages.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "failure/FatalError.h"

namespace dos {

namespace {

using namespace failure::message;

// Critical error codes a directory search reports.
constexpr int driveNotReady = 2;
constexpr int generalFailure = 12;

struct ErrnoRow {
    int error;
    int onOpen;
    int onTransfer;
    int inSearch;
};

// clang-format off
constexpr std::array errnoRows{
    //        errno         on open              on transfer          in a search
    ErrnoRow{ENOENT,       pathNotFound,        pathFileAccessError, 0},
    ErrnoRow{ENOTDIR,      pathNotFound,        pathFileAccessError, 0},
    ErrnoRow{ENAMETOOLONG, pathNotFound,        pathFileAccessError, 0},
    ErrnoRow{ELOOP,        pathNotFound,        pathFileAccessError, 0},
    ErrnoRow{ENOSPC,       pathFileAccessError, diskFull,            0},
    ErrnoRow{EDQUOT,       pathFileAccessError, diskFull,            0},
    ErrnoRow{EFBIG,        pathFileAccessError, diskFull,            0},
    ErrnoRow{EROFS,        pathFileAccessError, permissionDenied,    0},  // write-protected
    // The disk itself failing.
    ErrnoRow{EIO,          deviceIoError,       deviceIoError,       generalFailure},
    ErrnoRow{ENXIO,        deviceUnavailable,   deviceUnavailable,   driveNotReady},
    ErrnoRow{ENODEV,       deviceUnavailable,   deviceUnavailable,   driveNotReady},
    ErrnoRow{ENOMEDIUM,    diskNotReady,        diskNotReady,        driveNotReady},
    ErrnoRow{EMEDIUMTYPE,  diskMediaError,      diskMediaError,      0},
    // Locked or in use elsewhere.
    ErrnoRow{EAGAIN,       permissionDenied,    permissionDenied,    0},
    ErrnoRow{ETXTBSY,      permissionDenied,    permissionDenied,    0},
};
// clang-format on

constexpr ErrnoRow unlisted{0, pathFileAccessError, pathFileAccessError, 0};

// Two rows for one errno (aliases such as EWOULDBLOCK) would leave the second unread.
consteval bool eachErrnoOnce() {
    for (std::size_t i = 0; i < errnoRows.size(); ++i) {
        for (std::size_t j = i + 1; j < errnoRows.size(); ++j) {
            if (errnoRows[i].error == errnoRows[j].error) return false;
        }
    }
    return true;
}
static_assert(eachErrnoOnce());

const ErrnoRow& rowFor(int error) {
    for (const ErrnoRow& row : errnoRows) {
        if (row.error == error) return row;
    }
    return unlisted;
}

}  // namespace

int messageForOpenError(int error) {
    return rowFor(error).onOpen;
}

int messageForTransferError(int error) {
    return rowFor(error).onTransfer;
}

int criticalCodeForSearchError(int error) {
    return rowFor(error).inSearch;
}

std::string errorText(int error) {
    return std::strerror(error);
}

bool accessRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

bool writeProtected(int error) {
    return error == EROFS;
}

bool interrupted(int error) {
    return error == EINTR;
}

bool flushUnsupported(int error) {
    return error == EINVAL || error == ENOTSUP || error == EROFS;
}

bool noRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// flock's refusal of a lock another holds (EAGAIN where it is not EWOULDBLOCK).
bool lockHeld(int error) {
    return error == EWOULDBLOCK || error == EAGAIN;
}

}  // namespace dos
