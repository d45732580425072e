#pragma once
#include <ostream>

namespace cli {

// Streams onto the C library's stdout and stderr, made when first asked for:
// a start that writes no listing sets up no stream at all (the standard
// library's own streams would be made, with their locales, before main).
std::ostream& standardOutput();
std::ostream& standardError();

}  // namespace cli
