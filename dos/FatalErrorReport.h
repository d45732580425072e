#pragma once
#include <functional>
#include <string>

#include "failure/FatalError.h"
#include "pc/Pc.h"

namespace dos {

// The line a failure is reported with:
// "<message> in module ZOLVANE  at address SSSS:OOOO".
std::string reportLine(const failure::FatalError& error);

// Ends the run after a failure: the report line on DOS standard output, the
// file closed, the speaker silenced, and on an interactive console a key
// prompt. Returns the report line so that it can be repeated once the screen
// is gone.
std::string FatalErrorReport(pc::Pc& pc, const failure::FatalError& error,
                             const std::function<void()>& closeFile);

}  // namespace dos
