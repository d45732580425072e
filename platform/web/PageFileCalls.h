#pragma once
#include "dos/FileCalls.h"

namespace web {

// The file calls of the browser build: the program works on a copy of the
// user's file in memory; each flush also has the page write the copy back to
// the user's file, and a refusal there is a failed flush.
class PageFileCalls final : public dos::FileCalls {
  public:
    explicit PageFileCalls(const char* path) : path_(path) {}
    int fsync(int fd) override;

  private:
    const char* path_;
};

}  // namespace web
