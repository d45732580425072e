#pragma once
#include "failure/FatalError.h"

namespace testing_support {

// The message number a call ends the program with, 0 when it returns.
int fatalMessageOf(auto&& call) {
    try {
        call();
    } catch (const failure::FatalError& error) {
        return error.messageNumber();
    }
    return 0;
}

}  // namespace testing_support
