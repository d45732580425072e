#pragma once
// The few POSIX calls of the shared layers that mingw-w64's C library lacks,
// given to every source of the Windows build (-include), defined in
// windows/Win32PosixCompat.cpp.
#include <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

// stat, refusing a link or junction: it reports no regular file, as a link
// is none to the callers that ask lstat.
int lstat(const char* path, struct stat* status);

#ifdef __cplusplus
}
#endif
