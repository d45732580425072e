#pragma once
#include <string_view>

namespace testing_support {

// What a terminal with the keyboard protocol makes of a program's output:
// it keeps one stack of keyboard modes per screen (main, alternate), which
// a program pushes onto and pops. A pop of an empty stack leaves it empty.
struct KeyboardStacks {
    int main = 0;
    int alternate = 0;
    int deepestMain = 0;
    int deepestAlternate = 0;
};
KeyboardStacks keyboardStacksAfter(std::string_view output);

}  // namespace testing_support
