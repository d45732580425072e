#pragma once
#include <string>
#include <string_view>

namespace testing_support {

// Terminal bytes made readable in a failure message: ESC as \E, other control
// bytes (and, when asked, bytes from 7Fh up) as \xNN.
std::string escaped(std::string_view bytes, bool escapeHighBytes = true);

}  // namespace testing_support
