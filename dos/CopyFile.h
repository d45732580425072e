#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dos/FileIdentity.h"

namespace dos {

// Copies source to target the safe way: into a temporary file in the
// target's directory, flushed, then renamed over the target, so a symbolic
// link at the target is replaced rather than followed and a failed copy
// leaves no half-written target. Keeps the source's permissions and times.
// Returns false on any failure (nothing is left behind then).
bool copyFileReplacing(const std::string& source, const std::string& target);
// The same in two steps: the source is opened now, so that the copy is of the
// file found under its name now, and copied when the step returned is run (on
// any thread, once). Given the file expected, a source that is another file
// (one put under the name since it was checked) is not copied.
std::function<bool()> copyFileReplacingLater(const std::string& source, const std::string& target,
                                             std::optional<FileIdentity> expected = std::nullopt);
// The same with the target named only when the step runs, by targetIn given
// the directory the program was in when the step was made ("" where that is
// unknown): a name whose search reads the folder is then not looked for
// before the step.
using TargetNamer = std::function<std::string(const std::string& directory)>;
std::function<bool()> copyFileReplacingLater(const std::string& source, TargetNamer targetIn,
                                             std::optional<FileIdentity> expected = std::nullopt);

}  // namespace dos
