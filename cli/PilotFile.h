#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/PilotRecord.h"
#include "cli/PilotValues.h"
#include "dos/FileCalls.h"
#include "dos/FileIdentity.h"
#include "dos/FileLock.h"

namespace cli {

// HALLFAME in the current directory, read without changing anything.
struct HallOfFameContents {
    std::string path;   // the entry as found, relative to the current directory
    std::string shown;  // how messages name it: with the DIRECTORY the user gave
    std::array<app::PilotRecord, pilotCount> records;
    // The file the records must come from (the one locked); any when none.
    std::optional<dos::FileIdentity> expected;
};

// Finds the file (without regard to case, as the editor does) and reads its
// records. It is opened as the editor opens it (dos::openRegularFile): never
// blocking on the open, and only a regular file (not a FIFO, a device or a
// directory). Throws
// Failure, naming the file and the reason, when it is missing or cannot be
// read. Bytes beyond the end of a short file read as 0, as in the editor.
HallOfFameContents readHallOfFame(const std::string& directory);
// The two steps of readHallOfFame, for a command that takes the lock between
// them: the file found (records not read yet), then its records read.
HallOfFameContents findHallOfFameFile(const std::string& directory);
void readRecords(HallOfFameContents& contents, dos::FileCalls& calls = dos::FileCalls::system());
// The records held in a file's bytes; bytes beyond the end of a short file
// read as 0, as in the editor.
std::array<app::PilotRecord, pilotCount> recordsOf(std::string_view bytes);

// Takes hofedit's lock on the file for a command that writes it (--import,
// --restore), so that no editor or other command works on it meanwhile; it is
// held while lock lives. Throws Failure, in one line naming the other
// process's lock, when another hofedit holds it. A file that takes no lock is
// left for the command's own open to refuse or use.
void lockForWriting(dos::FileLock& lock, const HallOfFameContents& contents);

// Throws the Failure of lockForWriting: another hofedit, the process holder
// (0 where it cannot be told), holds the lock on the file shown.
[[noreturn]] void refuseLockedFile(const std::string& shown, long holder);

// A file name as messages show it: inside directory unless that is empty.
std::string shownPath(const std::string& directory, const std::string& name);

}  // namespace cli
