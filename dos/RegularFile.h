#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

#include "dos/FileCalls.h"
#include "dos/FileIdentity.h"

namespace dos {

// A file that must be a regular one, opened as the editor, the lock and
// every command open HALLFAME: its type is checked on a descriptor that can
// neither write, nor block on a FIFO, nor wake a device (openForCheck), then
// that very file is reopened (reopen) and checked to be the one checked.
//
// Links: a symbolic link is followed to the file it leads to, as the game's
// own open by name follows it; a link to a regular file is that file, and a
// link to a device or to nothing is refused as what it leads to.
struct RegularFile {
    enum class Outcome {
        opened,
        cannotCheck,  // openForCheck failed (error)
        typeUnknown,  // the checked descriptor's fstat failed (error)
        notRegular,   // a directory, a FIFO, a device... (checked holds its type)
        notExpected,  // a regular file, but not the one expected
        cannotOpen,   // every access was refused, or the open failed otherwise (error)
        replaced,     // what was opened is not the file checked (error 0), or its fstat failed
    };
    Outcome outcome = Outcome::cannotCheck;
    int fd = -1;         // opened, not blocking yet; the caller's to close
    int error = 0;       // the system's code of the call that failed (FileCalls.h)
    int firstError = 0;  // the same of the first access's open, where it failed
    FileCalls::Access access = FileCalls::Access::readOnly;  // the last access tried
    struct stat checked {};                                  // the file as checked
};

// Opens the file at path in the first of accesses granted: an access refused
// (accessRefused) moves on to the next; any other failure ends the tries.
// Given the file expected, another one found under the name is refused
// before it is opened. Whatever it refuses, it leaves nothing open.
RegularFile openRegularFile(FileCalls& calls, const std::string& path,
                            std::initializer_list<FileCalls::Access> accesses,
                            std::optional<FileIdentity> expected = std::nullopt);

// Appends to bytes up to count bytes of fd from its start, fewer where it
// ends sooner; false, errno set as FileCalls sets it, where a read failed.
bool readFromStart(FileCalls& calls, int fd, std::size_t count, std::string& bytes);

}  // namespace dos
