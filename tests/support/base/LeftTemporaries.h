#pragma once
#include <string>
#include <vector>

namespace testing_support {

// Every temporary file of the program's naming (a copy in progress, a
// version being written) left anywhere under path.
std::vector<std::string> temporariesUnder(const std::string& path);

}  // namespace testing_support
