/*
 * Keeps a posix::TerminationHeld alive behind a pointer for an EndHeld's lifetime.
 */
#include "cli/EndHeld.h"
#include "posix/PendingTemporary.h"

namespace cli {

struct EndHeld::State {
    posix::TerminationHeld held;
};

EndHeld::EndHeld() : state_(std::make_unique<State>()) {}

EndHeld::~EndHeld() = default;

}  // namespace cli
