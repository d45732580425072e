/*
 * Checks how command lines are turned into cli::Options and which ones are turned down. parse()
 * builds an argc and argv as main would receive them and hands them to cli::parseOptions; the
 * tests then compare fields of the result, or the text of the cli::UsageError thrown. Mode, JSON
 * flag, import file and directory are checked through the Accepted table, refusals through the
 * Refused table, and the sound, colour and restore version values through loops over small local
 * tables. caseName() turns a row's arguments into its test name, so rows of one table need command
 * lines that spell differently.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace {

// The rows are brace-initialised by position, so the order of the members matters: the two strings
// at the end could be swapped here and everything would still compile.
struct Accepted {
    std::vector<std::string> arguments;
    cli::Mode mode;
    bool json;
    std::string importFile;
    std::string directory;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of Accepted. The quotes make an empty argument visible as ''.
void PrintTo(const Accepted& c, std::ostream* out) {
    for (const auto& argument : c.arguments) *out << '\'' << argument << "' ";
}

// A case's name: its command line, as a test name can spell it ("--list
// --json dir" is list_json_dir), so that a failure says which line it was.
std::string caseName(const std::vector<std::string>& arguments) {
    // A parameter name may not be empty, which is what the loop would give for a line without
    // arguments.
    if (arguments.empty()) return "nothing";
    std::string name;
    for (const std::string& argument : arguments) {
        if (!name.empty()) name += '_';
        // An empty argument and a bare -- leave no characters for the loop below, so they get
        // words of their own: "--" followed by "-dir" becomes end_dir.
        if (argument.empty()) name += "empty";
        if (argument == "--") name += "end";
        const std::size_t dashes = argument.find_first_not_of('-');
        // With nothing but dashes, or nothing at all, the search gives npos; starting at the size
        // then skips the loop instead of indexing out of range.
        for (std::size_t i = dashes == std::string::npos ? argument.size() : dashes;
             i < argument.size(); ++i) {
            // std::isalnum is undefined for negative values, which a plain char above 127 can
            // have.
            const unsigned char c = static_cast<unsigned char>(argument[i]);
            // Test names may hold letters, digits and underscores. The = becomes an underscore
            // too, which keeps --restore= (restore_) apart from --restore (restore).
            name += std::isalnum(c) ? static_cast<char>(c) : '_';
        }
    }
    return name;
}

// Taken by value because argv needs pointers to writable characters while the callers' strings are
// const. The copy lives until the return, so the pointers hold for the whole call.
cli::Options parse(std::vector<std::string> arguments) {
    // The program's name takes argv[0]. It goes in before any pointer is taken: inserting later
    // would move the strings and leave the pointers dangling.
    arguments.insert(arguments.begin(), "hofedit");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    // argv ends with a null pointer as it does for main, but argc is the size of arguments and
    // does not count it: for "--list dir" argc is 3 and argv has 4 entries.
    argv.push_back(nullptr);
    return cli::parseOptions(static_cast<int>(arguments.size()), argv.data());
}

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, ReadsAs) {
    const Accepted& c = GetParam();
    const cli::Options options = parse(c.arguments);
    // EXPECT rather than ASSERT, so that one wrong field does not hide the others.
    EXPECT_EQ(options.mode, c.mode);
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(options.importFile, c.importFile);
    EXPECT_EQ(options.directory, c.directory);
}

using cli::Mode;
// Beyond the plain forms, the rows pin down that options may follow the directory, that a value
// may come after = or as the next argument, and that what follows -- is an operand even with
// leading dashes: "--list -- --json" lists the directory named --json and leaves json false.
INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLine,
    ::testing::Values(Accepted{{}, Mode::edit, false, "", ""},
                      Accepted{{"games/svg"}, Mode::edit, false, "", "games/svg"},
                      Accepted{{"-h"}, Mode::help, false, "", ""},
                      Accepted{{"--help"}, Mode::help, false, "", ""},
                      Accepted{{"--he"}, Mode::help, false, "", ""},  // abbreviated
                      Accepted{{"-V"}, Mode::version, false, "", ""},
                      Accepted{{"--version"}, Mode::version, false, "", ""},
                      Accepted{{"-Vh"}, Mode::help, false, "", ""},  // grouped; help wins
                      Accepted{{"--list", "--help"}, Mode::help, false, "", ""},
                      Accepted{{"--list"}, Mode::list, false, "", ""},
                      Accepted{{"--list", "--json", "dir"}, Mode::list, true, "", "dir"},
                      Accepted{{"dir", "--json", "--list"}, Mode::list, true, "", "dir"},
                      Accepted{{"--import", "p.json"}, Mode::import, false, "p.json", ""},
                      Accepted{{"--import=p.json", "dir"}, Mode::import, false, "p.json", "dir"},
                      Accepted{{"--imp", "p.json"}, Mode::import, false, "p.json", ""},
                      Accepted{{"--", "-dir"}, Mode::edit, false, "", "-dir"},
                      Accepted{{"--list", "--", "--json"}, Mode::list, false, "", "--json"},
                      Accepted{{"--history"}, Mode::history, false, "", ""},
                      Accepted{{"--hi", "dir"}, Mode::history, false, "", "dir"},
                      Accepted{{"--restore=2", "dir"}, Mode::restore, false, "", "dir"}),
    [](const auto& info) { return caseName(info.param.arguments); });

TEST(SoundOption, ChoosesWhereTheBeepsGo) {
    using Sound = pc::SoundChoice;
    const std::pair<std::vector<std::string>, Sound> cases[] = {
        {{}, Sound::automatic},
        {{"--sound=auto"}, Sound::automatic},
        {{"--sound", "speaker"}, Sound::speaker},
        {{"--sound=bell", "dir"}, Sound::bell},
        {{"--so=off"}, Sound::off},
        {{"--sound=off", "--sound=bell"}, Sound::bell},  // the last one counts
    };
    for (const auto& [arguments, expected] : cases) {
        // The streamed arguments say which row failed, since rows of a loop have no test names of
        // their own.
        EXPECT_EQ(parse(arguments).sound, expected) << testing::PrintToString(arguments);
    }
}

// The value is compared as a number, so 007 is version 7. The lowest version accepted here is 1; 0
// is among the refusals further down.
TEST(RestoreOption, TakesTheVersionNumberAsHistoryShowsIt) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"--restore=1"}, 1},
        {{"--restore", "12", "dir"}, 12},
        {{"--res=100"}, 100},
        {{"--restore=007"}, 7},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(parse(arguments).restoreVersion, expected) << testing::PrintToString(arguments);
    }
}

TEST(ColoursOption, ChoosesWhoseColoursTheScreenTakes) {
    using Colours = pc::ColourChoice;
    const std::pair<std::vector<std::string>, Colours> cases[] = {
        {{}, Colours::automatic},
        {{"--colors=auto"}, Colours::automatic},
        {{"--colors", "pc"}, Colours::pc},
        {{"--col=terminal", "dir"}, Colours::terminal},
        {{"--colors=terminal", "--colors=pc"}, Colours::pc},  // the last one counts
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(parse(arguments).colours, expected) << testing::PrintToString(arguments);
    }
}

struct Refused {
    std::vector<std::string> arguments;
    std::string message;
};

// Refused needs its own overload; without one GoogleTest would fall back to dumping the object's
// bytes.
void PrintTo(const Refused& c, std::ostream* out) {
    for (const auto& argument : c.arguments) *out << '\'' << argument << "' ";
}

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, SaysWhy) {
    const Refused& c = GetParam();
    try {
        parse(c.arguments);
        // Reached only when parse() returned normally. An exception of another type is not caught
        // here, and GoogleTest reports it as a failure itself.
        ADD_FAILURE() << "accepted";
    } catch (const cli::UsageError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// Messages are compared in full, so rewording one in the parser means changing its row. An option
// is named as typed (--lis=x gives '--lis'), and a group is refused at its unknown letter (-hx at
// x, although h is known). The long row of nines does not fit a signed 64-bit integer and gets the
// same message as a value that is no number.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLine,
    ::testing::Values(
        Refused{{"--frobnicate"}, "unknown option '--frobnicate'"},
        Refused{{"-x"}, "unknown option '-x'"}, Refused{{"-hx"}, "unknown option '-x'"},
        Refused{{"--help=yes"}, "option '--help' takes no value"},
        Refused{{"--lis=x"}, "option '--lis' takes no value"},
        Refused{{"--import"}, "option '--import' needs a value"},
        Refused{{"a", "b"}, "unexpected argument 'b' (only one DIRECTORY is taken)"},
        Refused{{""}, "the DIRECTORY is empty"},
        Refused{{"--json"}, "option '--json' goes with '--list'"},
        Refused{{"--sound"}, "option '--sound' needs a value"},
        Refused{{"--sound=loud"}, "option '--sound' takes auto, speaker, bell or off, not 'loud'"},
        Refused{{"--sound="}, "option '--sound' takes auto, speaker, bell or off, not ''"},
        Refused{{"--colors=ega"}, "option '--colors' takes auto, pc or terminal, not 'ega'"},
        Refused{{"--list", "--import", "p.json"},
                "option '--import' cannot be combined with another mode"},
        Refused{{"--history", "--restore=1"},
                "option '--restore' cannot be combined with another mode"},
        Refused{{"--restore"}, "option '--restore' needs a value"},
        Refused{{"--history=3"}, "option '--history' takes no value"},
        Refused{{"--restore=0"},
                "option '--restore' takes a version number as --history shows it, not '0'"},
        Refused{{"--restore=-1"},
                "option '--restore' takes a version number as --history shows it, not '-1'"},
        Refused{{"--restore=2x"},
                "option '--restore' takes a version number as --history shows it, not '2x'"},
        Refused{{"--restore="},
                "option '--restore' takes a version number as --history shows it, not ''"},
        Refused{{"--restore=99999999999999999999"},
                "option '--restore' takes a version number as --history shows it, not "
                "'99999999999999999999'"},
        // A group of single letters is refused at its letter, not at the option before it.
        Refused{{"--list", "-json"}, "unknown option '-j' (in '-json'; did you mean '--json'?)"},
        Refused{{"--sound=off", "-colors=pc"},
                "unknown option '-c' (in '-colors=pc'; did you mean '--colors=pc'?)"},
        Refused{{"--import=p.json", "-hz"}, "unknown option '-z'"},
        Refused{{"--list", "-Vx", "dir"}, "unknown option '-x'"},
        Refused{{"dir", "-list"}, "unknown option '-l' (in '-list'; did you mean '--list'?)"},
        Refused{{"--h"}, "option '--h' is ambiguous (--help, --history)"},
        Refused{{"--h=1"}, "option '--h' is ambiguous (--help, --history)"}),
    [](const auto& info) { return caseName(info.param.arguments); });

}  // namespace
