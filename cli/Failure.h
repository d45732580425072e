#pragma once
#include <stdexcept>

namespace cli {

// A file or directory the command cannot use: main prints "hofedit: " and
// the message on standard error, and exits with status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace cli
