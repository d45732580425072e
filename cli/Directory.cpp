#include "cli/Directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/Failure.h"

namespace cli {

namespace {
[[noreturn]] void fail(const std::string& directory, int error) {
    throw Failure("cannot use directory '" + directory + "': " + std::strerror(error));
}
}  // namespace

void enterDirectory(const std::string& directory) {
    if (chdir(directory.c_str()) != 0) fail(directory, errno);
    // The file is looked up by listing the directory, so it must be readable too.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir("."), closedir);
    if (!listing) fail(directory, errno);
}

std::string currentDirectory() {
    const std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
    return path ? std::string(path.get()) : std::string(".");
}

}  // namespace cli
