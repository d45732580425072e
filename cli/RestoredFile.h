#pragma once
#include <string>
#include <string_view>

#include "dos/FileCalls.h"

namespace cli {

// HALLFAME as --restore writes it: opened once, refusing a link, and checked
// to be the regular file found, then read and written through that one
// descriptor only, under hofedit's lock. Written in place, it keeps its
// owner, group and mode. Throws Failure, naming the file as shown.
class RestoredFile {
  public:
    // exists: the file was found; else it is made anew by replaceContents.
    RestoredFile(const std::string& path, const std::string& shown, bool exists,
                 dos::FileCalls& calls = dos::FileCalls::system());
    ~RestoredFile();
    RestoredFile(const RestoredFile&) = delete;
    RestoredFile& operator=(const RestoredFile&) = delete;

    // What the file holds now.
    std::string contents();
    // Writes contents over what it holds, whole: what would end the program
    // waits until the file is written and flushed.
    void replaceContents(std::string_view contents);

  private:
    [[noreturn]] void refuse(const std::string& reason) const;

    dos::FileCalls& calls_;
    std::string path_;
    std::string shown_;
    int fd_ = -1;
};

}  // namespace cli
