#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// A UTF-8 text in another character set, one character for each character:
// those the set lacks become '?'. A set iconv does not know is taken as ASCII.
std::string utf8ToCharset(std::string_view utf8, const std::string& charset);

// How many characters a UTF-8 text holds (a malformed part counts as one).
std::size_t characterCount(std::string_view utf8);

}  // namespace cli
