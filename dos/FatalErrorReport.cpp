#include "dos/FatalErrorReport.h"

#include <cstdio>

namespace dos {

namespace {
constexpr const char* moduleName = "ZOLVANE ";  // 8 characters
// A fraction of a second before the key is awaited.
constexpr double pauseMilliseconds = 200;
}  // namespace

std::string reportLine(const failure::FatalError& error) {
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", error.location().segment,
                  error.location().offset);
    return failure::messageText(error.messageNumber()) + " in module " + moduleName +
           " at address " + address;
}

std::string FatalErrorReport(pc::Pc& pc, const failure::FatalError& error,
                             const std::function<void()>& closeFile) {
    const std::string line = reportLine(error);
    pc.writeStandardOutput("\r\n" + line + "\r\n");
    closeFile();
    pc.silenceTones();
    if (pc.standardInputIsConsole() && pc.standardOutputIsConsole()) {
        pc.writeStandardOutput("\r\nHit any key to return to system");
        // Only a key typed after the pause answers: one typed before the
        // report, or in the moment after the prompt, is not an answer.
        pc.pause(pauseMilliseconds);
        pc.flushKeyboard();
        pc.readKey(true);
        pc.writeStandardOutput("\r\n");
    }
    return line;
}

}  // namespace dos
