/*
 * Converts the arguments to UTF-8, rewriting "/?" as "--help" up to the first "--".
 */
#include "windows/CommandLine.h"

#include "windows/WideText.h"

namespace windows {

std::vector<std::string> programArguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> arguments;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        std::string argument = narrow(argv[i]);
        // Argument 0, the program's name, is exempt; in "/? -- /?" only the first "/?" changes.
        if (i > 0 && options && argument == "--") options = false;
        if (i > 0 && options && argument == "/?") argument = "--help";
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace windows
