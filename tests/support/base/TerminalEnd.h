#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "posix/FileDescriptor.h"

namespace testing_support {

// The master end of a pseudo-terminal, played by a test or a benchmark as the
// terminal: it types, and keeps everything the program wrote. A wait gives up
// after the patience, its own or the one it is given.
class TerminalEnd {
  public:
    explicit TerminalEnd(std::chrono::milliseconds patience) : patience_(patience) {}

    void attach(posix::FileDescriptor master) { master_ = std::move(master); }
    void close() { master_.reset(); }
    int fd() const { return master_.get(); }
    explicit operator bool() const { return static_cast<bool>(master_); }

    const std::string& output() const { return output_; }

    // Reads until `needle` appears at or after `from`; returns where it
    // starts, or npos after the patience ran out.
    std::size_t waitFor(std::string_view needle, std::size_t from = 0) {
        return waitFor(needle, from, patience_);
    }
    std::size_t waitFor(std::string_view needle, std::size_t from,
                        std::chrono::milliseconds patience);
    // Reads what is there now and what comes until a `quiet` while passes without output.
    void drain(std::chrono::milliseconds quiet);
    // Reads one lot of output if some comes before `deadline`; false if none did.
    bool readSome(std::chrono::steady_clock::time_point deadline);
    // Reads until the output is longer than `size`; its length then.
    std::size_t waitForMore(std::size_t size) { return waitForMore(size, patience_); }
    std::size_t waitForMore(std::size_t size, std::chrono::milliseconds patience);
    // Types the bytes in one write; throws std::runtime_error when the
    // terminal takes fewer.
    void type(std::string_view bytes);
    // Types bytes as a paste does, as fast as the program takes them, reading
    // its output meanwhile; false when it stopped taking them.
    bool paste(std::string_view bytes);

  private:
    std::chrono::milliseconds patience_;
    posix::FileDescriptor master_;
    std::string output_;
};

}  // namespace testing_support
