/*
 * Scans program output for the escape sequences that switch screens or push and pop keyboard
 * modes, and keeps the current and greatest depth for each screen.
 */
#include "KeyboardStacks.h"

#include <algorithm>

namespace testing_support {

KeyboardStacks keyboardStacksAfter(std::string_view output) {
    KeyboardStacks stacks;
    bool onAlternate = false;
    for (std::size_t at = output.find('\x1B'); at != std::string_view::npos;
         at = output.find('\x1B', at + 1)) {
        const std::string_view rest = output.substr(at);
        // Chosen anew at each sequence, so a push after the switch to the alternate screen counts
        // there and leaves the main depth alone.
        int& depth = onAlternate ? stacks.alternate : stacks.main;
        int& deepest = onAlternate ? stacks.deepestAlternate : stacks.deepestMain;
        if (rest.starts_with("\x1B[?1049h")) {
            onAlternate = true;
        } else if (rest.starts_with("\x1B[?1049l")) {
            onAlternate = false;
        } else if (rest.starts_with("\x1B[>1u")) {
            deepest = std::max(deepest, ++depth);
        } else if (rest.starts_with("\x1B[<u")) {
            depth = std::max(depth - 1, 0);
        }
    }
    return stacks;
}

}  // namespace testing_support
