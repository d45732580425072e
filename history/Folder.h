#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace history {

// The history cannot be used; what() says why, in words for a message. Each
// Folder and each function below reports its errors so: the system's code in
// the system's words (strerror's of errno on POSIX, Win32Errors.h's on Win32).
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One folder of files, reached by plain names only, so that nothing done
// through it leaves the folder. Each platform has its own.
class Folder {
  public:
    virtual ~Folder() = default;
    // The names of its entries. Throws Unavailable.
    virtual std::vector<std::string> names() = 0;
    // The contents of the regular file of that name, when there is one, it
    // can be read and it holds at most limit bytes.
    virtual std::optional<std::string> read(const std::string& name, std::size_t limit) = 0;
    // A new file of that name with these contents, made whole or not at all:
    // written aside, flushed, then renamed into place. Throws Unavailable.
    virtual void write(const std::string& name, std::string_view contents) = 0;
    // Throws Unavailable.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Removes the entry if it can; a failure leaves it there.
    virtual void remove(const std::string& name) = 0;
};

// The platform's own, each a seam of the platform's (platform/posix/history/PosixFolder.cpp,
// or platform/windows/Win32Folder.cpp):
// The folder base/parts[0]/parts[1]/..., each part made when create is set
// and it is missing; without create a missing folder is none. Throws
// Unavailable naming the folder and the reason.
std::unique_ptr<Folder> openFolder(const std::string& base, const std::vector<std::string>& parts,
                                   bool create);
// The path of the folder openFolder(base, parts, ...) opens, as messages name it.
std::string folderPath(const std::string& base, const std::vector<std::string>& parts);
// The contents of the regular file at path when it holds at most limit
// bytes. Throws Unavailable naming the reason.
std::string readRegularFile(const std::string& path, std::size_t limit);

}  // namespace history
