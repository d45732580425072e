#pragma once
#include <windows.h>

#include <string>

namespace windows {

// A refusal of Win32's in the words the POSIX build uses for the same one;
// any other by its number.
std::string errorText(DWORD error);

}  // namespace windows
