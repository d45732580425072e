// cli/OpenForReading.h on POSIX: the path's bytes are the name; the file is
// closed in any program this one starts.
#include "cli/OpenForReading.h"

namespace cli {

std::FILE* openForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rbe");
}

}  // namespace cli
