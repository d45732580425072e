#pragma once
#include <string>

#include "TmuxSession.h"

namespace e2e {

// The environment that loads the call shim with one fault (see
// tests/support/shim/CallShim.cpp). The sanitizer's runtime comes after it in
// the list of libraries, which it must be told is fine.
inline std::string fault(const std::string& call, const std::string& path, int nth,
                         const std::string& action) {
    using testing_support::shellQuote;
    return "env ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD=" +
           shellQuote(HOFEDIT_CALL_SHIM) + " HOFEDIT_SHIM_CALL=" + call +
           " HOFEDIT_SHIM_PATH=" + shellQuote(path) + " HOFEDIT_SHIM_NTH=" + std::to_string(nth) +
           " HOFEDIT_SHIM_ACTION=" + shellQuote(action) + " ";
}

}  // namespace e2e
