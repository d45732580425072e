// The errno table the POSIX calls' refusals are read by.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "dos/ErrnoMessages.h"
#include "failure/FatalError.h"

namespace {

namespace message = failure::message;

// Puts each errno through the lookups for the different situations, because one code can read
// differently in them: ENOSPC is pathFileAccessError on opening but diskFull on a transfer.
TEST(ErrnoMessagesTest, ErrnoValuesReadAsTheGamesMessages) {
    const struct {
        const char* what;
        int error;
        int onOpen;
        int onTransfer;
        // Zero means that the code is no critical error; among these rows EIO gives 12 and
        // ENOMEDIUM 2.
        int inSearch;  // the critical-error code a search meets
        bool refused;  // a lesser access is tried next
    } cases[] = {
        {"no such file", ENOENT, message::pathNotFound, message::pathFileAccessError, 0, false},
        {"not a directory", ENOTDIR, message::pathNotFound, message::pathFileAccessError, 0, false},
        {"permission denied", EACCES, message::pathFileAccessError, message::pathFileAccessError, 0,
         true},
        {"read-only disk", EROFS, message::pathFileAccessError, message::permissionDenied, 0, true},
        {"disk full", ENOSPC, message::pathFileAccessError, message::diskFull, 0, false},
        {"input/output error", EIO, message::deviceIoError, message::deviceIoError, 12, false},
        {"no medium", ENOMEDIUM, message::diskNotReady, message::diskNotReady, 2, false},
        {"locked elsewhere", EAGAIN, message::permissionDenied, message::permissionDenied, 0,
         false},
        {"a code without a row", EINVAL, message::pathFileAccessError, message::pathFileAccessError,
         0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dos::messageForOpenError(c.error), c.onOpen);
        EXPECT_EQ(dos::messageForTransferError(c.error), c.onTransfer);
        EXPECT_EQ(dos::criticalCodeForSearchError(c.error), c.inSearch);
        EXPECT_EQ(dos::accessRefused(c.error), c.refused);
        // This predicate, like noRoom and lockHeld below, must hold for a single row. Comparing
        // with the row's own code also checks that it is false for the others.
        EXPECT_EQ(dos::writeProtected(c.error), c.error == EROFS);
        // The commands say strerror's words: the codes are errno's.
        EXPECT_EQ(dos::errorText(c.error), std::strerror(c.error));
        EXPECT_EQ(dos::noRoom(c.error), c.error == ENOSPC);
        EXPECT_EQ(dos::lockHeld(c.error), c.error == EAGAIN);
    }
    // POSIX allows EWOULDBLOCK and EAGAIN to be one number or two, so both spellings are asked.
    EXPECT_TRUE(dos::lockHeld(EWOULDBLOCK));
    EXPECT_TRUE(dos::interrupted(EINTR));
    // EINVAL is what fsync gives for a file that cannot be synchronised at all, so it counts as
    // unsupported; EIO is a real failure and must not be excused the same way.
    EXPECT_TRUE(dos::flushUnsupported(EINVAL));
    EXPECT_FALSE(dos::flushUnsupported(EIO));
}

}  // namespace
