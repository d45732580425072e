#pragma once
#include <windows.h>

#include <string>

namespace windows {

// Win32's error codes (GetLastError's, DOS's extended error codes) are what
// every Win32 seam reports; their one table, in Win32Errors.cpp, gives the
// report's messages (dos/ErrnoMessages.h) and these.

// A refusal in words for a message: the POSIX build's where it has the same
// refusal, DOS's own where Win32 tells more; any other in the system's words
// and by its number.
std::string errorText(DWORD error);
// The C library's errno for the same refusal, for the POSIX calls given in
// Win32PosixCompat.cpp (EACCES for a code without a row).
int posixError(DWORD error);

}  // namespace windows
