#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace failure {

// Numbers of the messages a failing operation can end the program with.
namespace message {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int outOfMemory = 7;
inline constexpr int deviceFault = 25;
inline constexpr int deviceIoError = 57;
inline constexpr int diskFull = 61;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace message

// The text of a message number ("Illegal function call" for 5).
std::string messageText(int number);

// Where a failing operation lies, printed as "SSSS:OOOO". Each site that can
// fail keeps its own fixed location beside the code that raises it.
struct ErrorLocation {
    uint16_t segment;
    uint16_t offset;
};

// What the program knows of why an operation failed, beyond the message
// number the report shows: said in plain words once the report is gone.
enum class Cause {
    unknown,
    heldByAnotherHofedit,     // hofedit's lock on the file is held elsewhere
    directory,                // a directory stands where the file should
    notRegularFile,           // some other entry that is not a file does
    readOnlyFile,             // the file's permissions forbid writing it
    readOnlyDisk,             // the file system it lies on cannot be written
    diskFull,                 // no room for the bytes
    changedByAnotherProgram,  // the record is not what was read from it
    renamedOrRemoved,         // the name leads to another file now, or to none
};

// The one error object of the application: raised by a failing file, disk,
// conversion or console operation, it travels to the top of the program,
// which ends through the fatal error report.
class FatalError : public std::runtime_error {
  public:
    FatalError(int messageNumber, ErrorLocation location, Cause cause = Cause::unknown,
               long process = 0)
        : std::runtime_error(messageText(messageNumber)),
          messageNumber_(messageNumber),
          location_(location),
          cause_(cause),
          process_(process) {}
    int messageNumber() const { return messageNumber_; }
    ErrorLocation location() const { return location_; }
    Cause cause() const { return cause_; }
    // The process that holds the lock (heldByAnotherHofedit); 0 when unknown.
    long process() const { return process_; }

  private:
    int messageNumber_;
    ErrorLocation location_;
    Cause cause_;
    long process_;
};

// Ends the operation under way with the message, and what is known of its cause.
[[noreturn]] void fail(int messageNumber, ErrorLocation where, Cause cause = Cause::unknown,
                       long process = 0);

}  // namespace failure
