#pragma once
#include <string>
#include <string_view>

namespace windows {

// Removes from folder what a write stopped by the task manager or a power cut
// left: the temporaries of that prefix that posix::isStaleTemporary judges
// stale (a link or junction, a folder, is never one), read-only or not.
// Reads the folder: never on a path the first frame waits for. A failure
// leaves them for the next time.
void removeStaleTemporaries(const std::wstring& folder, std::string_view prefix);

}  // namespace windows
