#pragma once
#include <cstdint>
#include <string>

#include "app/PilotRecord.h"
#include "dos/FileCalls.h"

namespace app {

// The game's hall-of-fame file: one handle, open for the whole run, with
// records read and written at 1-based byte positions. Every refusal ends the
// program (failure::FatalError).
class HallOfFameFile {
  public:
    explicit HallOfFameFile(dos::FileCalls& calls = dos::FileCalls::system()) : calls_(calls) {}
    ~HallOfFameFile();
    HallOfFameFile(const HallOfFameFile&) = delete;
    HallOfFameFile& operator=(const HallOfFameFile&) = delete;

    // Read and write, else write-only, else read-only; a missing file is created empty.
    void open(const std::string& path);
    // Bytes beyond the end of the file read as 0.
    PilotRecord readRecord(int32_t position);
    // Writes the 32 bytes and makes sure they are on the disk before returning.
    void writeRecord(int32_t position, const PilotRecord& record);
    void close();
    bool isOpen() const { return fd_ >= 0; }

  private:
    dos::FileCalls& calls_;
    int fd_ = -1;
};

}  // namespace app
