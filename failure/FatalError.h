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

// The one error object of the application: raised by a failing file, disk,
// conversion or console operation, it travels to the top of the program,
// which ends through the fatal error report.
class FatalError : public std::runtime_error {
  public:
    FatalError(int messageNumber, ErrorLocation location)
        : std::runtime_error(messageText(messageNumber)),
          messageNumber_(messageNumber),
          location_(location) {}
    int messageNumber() const { return messageNumber_; }
    ErrorLocation location() const { return location_; }

  private:
    int messageNumber_;
    ErrorLocation location_;
};

// Ends the operation under way with the message.
[[noreturn]] void fail(int messageNumber, ErrorLocation where);

}  // namespace failure
