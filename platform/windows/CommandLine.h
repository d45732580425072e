#pragma once
#include <string>
#include <vector>

namespace windows {

// The program's arguments as the other builds take them: UTF-8, from the
// command line's UTF-16 (the ANSI code page cannot hold most names), with
// Windows' own "/?" read as --help. Options end at "--", as getopt's do.
std::vector<std::string> programArguments(int argc, const wchar_t* const* argv);

}  // namespace windows
