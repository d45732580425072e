// cli/OpenForReading.h on Win32: the UTF-8 path widened for the wide call.
#include <cstdio>

#include "cli/OpenForReading.h"
#include "windows/WideText.h"

namespace cli {

std::FILE* openForReading(const std::string& path) {
    return _wfopen(windows::widen(path).c_str(), L"rb");
}

}  // namespace cli
