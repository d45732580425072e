#pragma once
#include <string>
#include <string_view>

namespace windows {

// Win32's wide (UTF-16) names and the program's UTF-8 ones. Malformed input
// becomes U+FFFD, as the system's converter makes it.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace windows
