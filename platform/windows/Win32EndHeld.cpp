#include <windows.h>

#include <atomic>

#include "cli/EndHeld.h"

namespace cli {

namespace {

std::atomic<int> holders{0};

// Runs on a thread of its own: the console's end waits there while writes are
// held, then the handlers after this one (the default ends the process) run.
BOOL WINAPI waitWhileHeld(DWORD) {
    while (holders.load() > 0) Sleep(10);
    return FALSE;
}

}  // namespace

struct EndHeld::State {};

EndHeld::EndHeld() {
    if (holders.fetch_add(1) == 0) SetConsoleCtrlHandler(waitWhileHeld, TRUE);
}

EndHeld::~EndHeld() {
    if (holders.fetch_sub(1) == 1) SetConsoleCtrlHandler(waitWhileHeld, FALSE);
}

}  // namespace cli
