#pragma once
#include <string>

namespace dos {

// What the program makes of the system's error codes, the one kind the seams
// of FileCalls.h and DirectoryEntries.h report: POSIX's errno values (the
// table of platform/posix/dos/ErrnoMessages.cpp), or Win32's codes, which are
// DOS's extended error codes, where the calls are Win32's (the table of
// platform/windows/Win32Errors.cpp). Nothing else reads such a code.

// How refusals become report messages: one row per code in the table; a
// code without a row is a path/file access error.
int messageForOpenError(int error);
int messageForTransferError(int error);
// The critical error a failing disk gives a directory search (0: none).
int criticalCodeForSearchError(int error);
// The refusal in words, for the commands' messages (strerror's on POSIX).
std::string errorText(int error);

// What the file code makes of a refusal.
// The access asked for is refused: the next, lesser access may still be granted.
bool accessRefused(int error);
// The disk cannot be written to at all: the file opens for reading only.
bool writeProtected(int error);
// The call was interrupted before it did anything and is made again.
bool interrupted(int error);
// The file cannot be flushed, which leaves nothing to wait for.
bool flushUnsupported(int error);
// The disk (or the user's share of it) has no room left.
bool noRoom(int error);
// FileCalls::lockExclusive was refused because another holds the lock.
bool lockHeld(int error);

}  // namespace dos
