#pragma once
#include <memory>
#include <string>
#include <vector>

#include "history/Folder.h"
#include "posix/FileDescriptor.h"

namespace history {

// A folder on a POSIX file system, held open: every call goes through its
// descriptor, and no symbolic link inside it is followed.
class PosixFolder : public Folder {
  public:
    // The folder base/parts[0]/parts[1]/..., each part made (mode 0700) when
    // create is set and it is missing, base included. A part that is a
    // symbolic link or not a folder is refused. Without create, a missing
    // folder is none. Throws Unavailable naming the folder and the reason.
    static std::unique_ptr<PosixFolder> open(const std::string& base,
                                             const std::vector<std::string>& parts, bool create);

    std::vector<std::string> names() override;
    std::optional<std::string> read(const std::string& name, std::size_t limit) override;
    void write(const std::string& name, std::string_view contents) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& name) override;

    const std::string& path() const { return path_; }

  private:
    void removeStaleTemporaries();
    PosixFolder(posix::FileDescriptor fd, std::string path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    posix::FileDescriptor fd_;
    std::string path_;
};

}  // namespace history
