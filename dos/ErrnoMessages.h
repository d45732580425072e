#pragma once

namespace dos {

// How refusals of the system become report messages: one row per error code
// in a table of the system's codes (errno in ErrnoMessages.cpp; DOS's
// extended error codes, which Win32 reports, in DosErrorMessages.cpp). A code
// without a row is a path/file access error.
int messageForOpenError(int error);
int messageForTransferError(int error);
// The critical error a failing disk gives a directory search (0: none).
int criticalCodeForSearchError(int error);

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

}  // namespace dos
