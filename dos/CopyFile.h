#pragma once
#include <string>

namespace dos {

// Copies source to target the safe way: into a temporary file in the
// target's directory, flushed, then renamed over the target, so a symbolic
// link at the target is replaced rather than followed and a failed copy
// leaves no half-written target. Keeps the source's permissions and times.
// Returns false on any failure (nothing is left behind then).
bool copyFileReplacing(const std::string& source, const std::string& target);

}  // namespace dos
