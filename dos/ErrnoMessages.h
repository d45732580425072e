#pragma once

namespace dos {

// How refusals of the system become report messages: one row per errno in
// ErrnoMessages.cpp; an errno without a row is a path/file access error.
int messageForOpenError(int error);
int messageForTransferError(int error);
// The critical error a failing disk gives a directory search (0: none).
int criticalCodeForSearchError(int error);

}  // namespace dos
