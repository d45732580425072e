#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "dos/FileCalls.h"
#include "dos/FileIdentity.h"

namespace cli {

// The contents of the file at path, read through one descriptor: opened as
// the editor opens the hall of fame (its type checked on a descriptor that can
// neither block on a FIFO nor wake a device, then that very file reopened), a
// regular file of at most limit bytes, and, given the file expected, that one.
// Throws history::Unavailable naming the reason.
std::string readCheckedFile(const std::string& path, std::size_t limit,
                            std::optional<dos::FileIdentity> expected,
                            dos::FileCalls& calls = dos::FileCalls::system());

}  // namespace cli
