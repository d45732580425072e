/*
 * Maps message numbers to their texts and raises the application's error, whose constructor takes
 * its what() text from that same mapping.
 */
#include "failure/FatalError.h"

namespace failure {

std::string messageText(int number) {
    switch (number) {
        case message::illegalFunctionCall:
            return "Illegal function call";
        case message::overflow:
            return "Overflow";
        case message::outOfMemory:
            return "Out of memory";
        case message::deviceFault:
            return "Device fault";
        case message::deviceIoError:
            return "Device I/O error";
        case message::diskFull:
            return "Disk full";
        case message::deviceUnavailable:
            return "Device unavailable";
        case message::permissionDenied:
            return "Permission denied";
        case message::diskNotReady:
            return "Disk not ready";
        case message::diskMediaError:
            return "Disk-media error";
        case message::pathFileAccessError:
            return "Path/File access error";
        case message::pathNotFound:
            return "Path not found";
        default:
            // A number without a case, such as 58, still yields a text, so a FatalError can be
            // built for any int.
            return "Unprintable error";
    }
}

void fail(int messageNumber, ErrorLocation where, Cause cause, long process) {
    // Leaving by exception keeps the declaration's noreturn promise, and lets destructors run
    // between here and the handler that catches it.
    throw FatalError(messageNumber, where, cause, process);
}

}  // namespace failure
