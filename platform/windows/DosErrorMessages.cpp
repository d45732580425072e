// The report messages of DOS's extended error codes, which Win32's calls
// report as their own (GetLastError): the table that takes the errno table's
// place where the file calls are Win32's.
#include <array>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"

namespace dos {

namespace {

using namespace failure::message;

namespace code {
constexpr int invalidFunction = 1;
constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int accessDenied = 5;
constexpr int invalidDrive = 15;
// The codes of the critical errors, each 19 above the critical-error code.
constexpr int writeProtected = 19;
constexpr int unknownUnit = 20;
constexpr int notReady = 21;
constexpr int badCommand = 22;
constexpr int dataError = 23;
constexpr int seekError = 25;
constexpr int unknownMedia = 26;
constexpr int sectorNotFound = 27;
constexpr int writeFault = 29;
constexpr int readFault = 30;
constexpr int generalFailure = 31;
constexpr int sharingViolation = 32;
constexpr int lockViolation = 33;
constexpr int sharingBufferExceeded = 36;
constexpr int handleDiskFull = 39;
constexpr int deviceGone = 55;
constexpr int diskFull = 112;
constexpr int invalidName = 123;
constexpr int nameTooLong = 206;
constexpr int notADirectory = 267;
constexpr int noMediaInDrive = 1112;
constexpr int ioDevice = 1117;
constexpr int unrecognizedMedia = 1785;
}  // namespace code

constexpr int firstCritical = code::writeProtected;
constexpr int lastCritical = code::generalFailure;

struct DosErrorRow {
    int error;
    int onOpen;
    int onTransfer;
};

// clang-format off
constexpr std::array dosErrorRows{
    //          DOS error                     on open              on transfer
    DosErrorRow{code::fileNotFound,          pathNotFound,        pathFileAccessError},
    DosErrorRow{code::pathNotFound,          pathNotFound,        pathFileAccessError},
    DosErrorRow{code::invalidDrive,          pathNotFound,        pathFileAccessError},
    DosErrorRow{code::invalidName,           pathNotFound,        pathFileAccessError},
    DosErrorRow{code::nameTooLong,           pathNotFound,        pathFileAccessError},
    DosErrorRow{code::notADirectory,         pathNotFound,        pathFileAccessError},
    DosErrorRow{code::handleDiskFull,        pathFileAccessError, diskFull},
    DosErrorRow{code::diskFull,              pathFileAccessError, diskFull},
    // A sharing or lock violation, whatever the call.
    DosErrorRow{code::sharingViolation,      permissionDenied,    permissionDenied},
    DosErrorRow{code::lockViolation,         permissionDenied,    permissionDenied},
    DosErrorRow{code::sharingBufferExceeded, permissionDenied,    permissionDenied},
    // The disk failing outside the critical errors' range.
    DosErrorRow{code::deviceGone,            deviceUnavailable,   deviceUnavailable},
    DosErrorRow{code::noMediaInDrive,        diskNotReady,        diskNotReady},
    DosErrorRow{code::unrecognizedMedia,     diskMediaError,      diskMediaError},
    DosErrorRow{code::ioDevice,              deviceIoError,       deviceIoError},
};
// clang-format on

consteval bool eachCodeOnce() {
    for (std::size_t i = 0; i < dosErrorRows.size(); ++i) {
        if (dosErrorRows[i].error >= firstCritical && dosErrorRows[i].error <= lastCritical)
            return false;  // those are the critical errors' own
        for (std::size_t j = i + 1; j < dosErrorRows.size(); ++j) {
            if (dosErrorRows[i].error == dosErrorRows[j].error) return false;
        }
    }
    return true;
}
static_assert(eachCodeOnce());

// The critical error as its handler maps it, for any call.
int criticalMessage(int error) {
    switch (error) {
        case code::writeProtected:
            return permissionDenied;
        case code::unknownUnit:
            return deviceUnavailable;
        case code::notReady:
            return diskNotReady;
        case code::unknownMedia:
            return diskMediaError;
        case code::writeFault:
            return deviceFault;
        default:
            return deviceIoError;
    }
}

bool critical(int error) {
    return error >= firstCritical && error <= lastCritical;
}

const DosErrorRow* rowFor(int error) {
    for (const DosErrorRow& row : dosErrorRows) {
        if (row.error == error) return &row;
    }
    return nullptr;
}

}  // namespace

int messageForOpenError(int error) {
    // Opening a file on a write-protected disk for writing is refused like
    // any other access, and the file opens for reading only.
    if (error == code::writeProtected) return pathFileAccessError;
    if (critical(error)) return criticalMessage(error);
    const DosErrorRow* row = rowFor(error);
    return row != nullptr ? row->onOpen : pathFileAccessError;
}

int messageForTransferError(int error) {
    if (critical(error)) return criticalMessage(error);
    const DosErrorRow* row = rowFor(error);
    return row != nullptr ? row->onTransfer : pathFileAccessError;
}

int criticalCodeForSearchError(int error) {
    if (critical(error)) return error - firstCritical;
    // The system's own codes for a drive gone or failing, as DOS's trap sees them.
    switch (error) {
        case code::deviceGone:
        case code::noMediaInDrive:
            return code::notReady - firstCritical;
        case code::ioDevice:
            return code::generalFailure - firstCritical;
        default:
            return 0;
    }
}

bool accessRefused(int error) {
    return error == code::accessDenied || error == code::writeProtected;
}

bool writeProtected(int error) {
    return error == code::writeProtected;
}

bool interrupted(int) {
    return false;
}

bool flushUnsupported(int error) {
    return error == code::invalidFunction;
}

bool noRoom(int error) {
    return error == code::diskFull || error == code::handleDiskFull;
}

}  // namespace dos
