#pragma once
// The program keeps versions of the files it edits under $XDG_STATE_HOME:
// every test program that runs it gets a state folder of its own, open to the
// unprivileged user some tests run as, and removed at the end.
#include <sys/stat.h>

#include <cstdlib>

#include "TempDir.h"

namespace testing_support {

class PrivateStateHome {
  public:
    PrivateStateHome() {
        chmod(dir_.path().c_str(), 01777);
        setenv("XDG_STATE_HOME", dir_.path().c_str(), 1);
    }
    const std::string& path() const { return dir_.path(); }

  private:
    TempDir dir_;
};

inline const PrivateStateHome privateStateHome;

}  // namespace testing_support
