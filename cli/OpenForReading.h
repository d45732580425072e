#pragma once
#include <cstdio>
#include <string>

namespace cli {

// std::fopen(path, "rb") for a path in UTF-8 on every system: Windows' own
// fopen reads a path in the ANSI code page, which holds few names. A refusal
// sets errno as the C library's fopen does, for strerror.
std::FILE* openForReading(const std::string& path);

}  // namespace cli
