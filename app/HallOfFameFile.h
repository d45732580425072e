#pragma once
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "app/PilotRecord.h"
#include "dos/FileCalls.h"
#include "dos/FileLock.h"

namespace app {

// The game's hall-of-fame file: one handle, open for the whole run, with
// records read and written at 1-based byte positions. Every refusal ends the
// program (failure::FatalError).
class HallOfFameFile {
  public:
    explicit HallOfFameFile(dos::FileCalls& calls = dos::FileCalls::system())
        : calls_(calls), lock_(calls) {}
    ~HallOfFameFile();
    HallOfFameFile(const HallOfFameFile&) = delete;
    HallOfFameFile& operator=(const HallOfFameFile&) = delete;

    // Takes hofedit's lock on the file at path, held until close(), so that
    // no other hofedit works on it meanwhile; open() then opens that file
    // only. When another holds it, ends as DOS ends an open that file sharing
    // refuses: "Permission denied". A file that takes no lock is used without.
    void lock(const std::string& path);
    // Read and write, else write-only, else read-only. Only a regular file is
    // opened: its type is checked first, and the open that could write reaches
    // the very file checked. A missing file is not created.
    void open(const std::string& path);
    // Bytes beyond the end of the file read as 0.
    PilotRecord readRecord(int32_t position);
    // Writes the 32 bytes and makes sure they are on the disk before returning.
    // The name must still lead to the file that is open, and the record there
    // must still be the one last read or written at that position: another
    // program's change is refused as a sharing violation ("Permission
    // denied"), with nothing written. A write that fails
    // part way puts the old bytes back before the failure goes on, so the
    // record is the old one or the new one, never a mix.
    void writeRecord(int32_t position, const PilotRecord& record);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The file lock() locked; none when it took no lock.
    std::optional<dos::FileIdentity> lockedFile() const { return lock_.identity(); }
    // The file that is open.
    dos::FileIdentity openFile() const { return {device_, inode_}; }
    // The name it was opened under.
    const std::string& path() const { return path_; }
    // Its size in bytes when opened, and as the writes since have left it;
    // -1 before it is first opened.
    off_t sizeWhenOpened() const { return sizeWhenOpened_; }
    off_t size() const { return size_; }

  private:
    using RecordBytes = std::array<uint8_t, PilotRecord::size>;

    void checkNameLeadsHere();
    // Each returns 0 or the message number of the failure.
    int readAt(off_t offset, RecordBytes& bytes);
    int writeAt(off_t offset, std::span<const uint8_t> bytes, std::size_t& written);
    int flush();
    void undoWrite(off_t offset, const RecordBytes& old, off_t oldSize, std::size_t written);

    dos::FileCalls& calls_;
    int fd_ = -1;
    std::string path_;
    // The file that was opened, which the name must still lead to at a save.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // Opened for reading only because the file system is read-only.
    bool writeProtected_ = false;
    // Opened for reading only (its permissions, or the file system's).
    bool readOnly_ = false;
    off_t sizeWhenOpened_ = -1;
    off_t size_ = -1;
    dos::FileLock lock_;
    // The bytes last read or written at each record's offset.
    std::map<off_t, RecordBytes> known_;
};

}  // namespace app
