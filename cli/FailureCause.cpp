/*
 * Translates the cause carried by a fatal error into words for the player. One table-like switch
 * supplies the obstacle, the outcome and the remedy; one public function returns the obstacle
 * alone, the other joins all three into a sentence. An empty obstacle marks a cause with no
 * wording, and both functions then return an empty string.
 */
#include "cli/FailureCause.h"

#include <string_view>

namespace cli {

namespace {

using failure::Cause;

// The two views must refer to string literals, as they outlive the call that fills them; only
// cause is built at run time.
struct Words {
    std::string cause;         // what stands in the way
    std::string_view outcome;  // what the editor's run came to, with its joint, if worth saying
    std::string_view remedy;   // what the player can do
};

Words wordsFor(const failure::FatalError& error, const std::string& shown) {
    switch (error.cause()) {
        case Cause::heldByAnotherHofedit:
            // The process number is given only when it is positive.
            return {shown + " is locked by another hofedit" +
                        (error.process() > 0 ? " (process " + std::to_string(error.process()) + ")"
                                             : std::string()),
                    "", "leave that one first, then start hofedit again"};
        case Cause::directory:
            return {shown + " is a directory, not the game's file", "",
                    "start hofedit in the game's folder, or give that folder as DIRECTORY"};
        case Cause::notRegularFile:
            return {shown + " is not a file but another kind of entry", "",
                    "start hofedit in the game's folder, or give that folder as DIRECTORY"};
        case Cause::readOnlyFile:
            return {shown + " is read-only", ", so the pilot was not saved",
                    "make the file writable, then save the pilot again"};
        case Cause::readOnlyDisk:
            return {shown + " lies on a disk or folder that cannot be written",
                    ", so the pilot was not saved",
                    "copy the game's folder somewhere writable and edit it there"};
        case Cause::diskFull:
            return {"the disk that holds " + shown + " is full",
                    "; the pilot's record is as it was",
                    "make room on it, then save the pilot again"};
        case Cause::changedByAnotherProgram:
            return {shown + " was changed by another program since hofedit read it",
                    "; that change was kept and the pilot not saved",
                    "start hofedit again to see the file as it is now"};
        case Cause::renamedOrRemoved:
            return {shown + " was renamed, replaced or removed while hofedit had it open",
                    "; nothing was saved", "start hofedit again on the file as it is now"};
        // Ends in the empty Words below, which callers recognise by the empty cause.
        case Cause::unknown:
            break;
    }
    return {};
}

}  // namespace

// The import uses this form because it states its own outcome, which differs from that of an
// editor's run.
std::string causeOf(const failure::FatalError& error, const std::string& shown) {
    return wordsFor(error, shown).cause;
}

std::string causeAndRemedy(const failure::FatalError& error, const std::string& shown) {
    const Words words = wordsFor(error, shown);
    if (words.cause.empty()) return "";
    // Each outcome brings its own leading ", " or "; ", so an empty one leaves no stray mark:
    // "'HALLFAME' is read-only, so the pilot was not saved; make the file writable, then save the
    // pilot again".
    return words.cause + std::string(words.outcome) + "; " + std::string(words.remedy);
}

}  // namespace cli
