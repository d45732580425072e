#pragma once
#include <string>
#include <string_view>

namespace testing_support {

// Terminal bytes made readable in a failure message: ESC as \E, other control
// bytes (and, when asked, bytes from 7Fh up) as \xNN.
std::string escaped(std::string_view bytes, bool escapeHighBytes = true);

// A text in quotes with its control codes made readable, for failure messages.
std::string shown(std::string_view text);

// A case name as a test-parameter name: every character that is not a letter
// or digit becomes '_'.
std::string parameterName(std::string_view name);

// For INSTANTIATE_TEST_SUITE_P over cases that carry a `name`.
inline constexpr auto nameOfCase = [](const auto& info) { return parameterName(info.param.name); };

}  // namespace testing_support
