#pragma once
#include <sys/types.h>

namespace dos {

// Which file a descriptor or a name leads to, as the system tells them
// apart: a step that must act on the very file checked earlier compares it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

}  // namespace dos
