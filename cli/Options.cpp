#include "cli/Options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "history/GameHistory.h"

namespace cli {

namespace {

// Values of the long options that have no short form.
enum : int {
    // Starting at 256 keeps these values above any character, so none can be mistaken for 'h',
    // 'V', or the ':' and '?' that getopt_long returns for errors.
    listOption = 256,
    jsonOption,
    importOption,
    historyOption,
    restoreOption,
    soundOption,
    coloursOption
};

constexpr std::array<option, 10> longOptions{{
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"list", no_argument, nullptr, listOption},
    {"json", no_argument, nullptr, jsonOption},
    {"import", required_argument, nullptr, importOption},
    {"history", no_argument, nullptr, historyOption},
    {"restore", required_argument, nullptr, restoreOption},
    // The editor's settings: a row here, a case in parseOptions, a line under
    // "Editor:" in helpText; a choice also a member of cli's own type in
    // Options.h and a table of its spellings below.
    {"sound", required_argument, nullptr, soundOption},
    {"colors", required_argument, nullptr, coloursOption},
    {nullptr, 0, nullptr, 0},
}};
// The values --sound takes, as the user spells them.
constexpr std::array<std::pair<std::string_view, pc::SoundChoice>, 4> soundNames{{
    {"auto", pc::SoundChoice::automatic},
    {"speaker", pc::SoundChoice::speaker},
    {"bell", pc::SoundChoice::bell},
    {"off", pc::SoundChoice::off},
}};

// The values --colors takes.
constexpr std::array<std::pair<std::string_view, pc::ColourChoice>, 3> colourNames{{
    {"auto", pc::ColourChoice::automatic},
    {"pc", pc::ColourChoice::pc},
    {"terminal", pc::ColourChoice::terminal},
}};

// ":" first: a missing value is told from an unknown option.
constexpr const char* shortOptions = ":hV";

// Mode::edit, the default, doubles as "no mode chosen yet". Repeating a mode is accepted, so with
// two --import options the later file wins, while --list with --history throws.
void setMode(Options& options, Mode mode, const char* name) {
    if (options.mode != Mode::edit && options.mode != mode)
        throw UsageError(std::string("option '") + name + "' cannot be combined with another mode");
    options.mode = mode;
}

// The value of a choice spelled `spelled`; a UsageError naming the choices
// for anything else.
template <typename Value, std::size_t count>
Value named(const std::array<std::pair<std::string_view, Value>, count>& names,
            std::string_view spelled, const char* option) {
    // The list of choices is built up during the search, so it is complete only when no name
    // matched, which is the one case that uses it.
    std::string choices;
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].first == spelled) return names[i].second;
        // Nothing goes before the first name, " or " before the last and ", " before those
        // between: "auto, pc or terminal".
        choices += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        choices += names[i].first;
    }
    throw UsageError(std::string("option '") + option + "' takes " + choices + ", not '" +
                     std::string(spelled) + "'");
}

// A version number as --history shows them: 1 and up, digits only.
int versionNumber(std::string_view spelled) {
    int number = 0;
    for (const char c : spelled) {
        // The size is tested before the multiplication: number is at most 100,000 when another
        // digit is added, so the result is at most 1,000,009 and cannot overflow an int.
        if (c < '0' || c > '9' || number > 100'000) {
            number = 0;
            break;
        }
        number = number * 10 + (c - '0');
    }
    // Empty text, "0" and every spelling rejected in the loop arrive here as 0. Leading zeros are
    // accepted, so "007" gives 7.
    if (number < 1)
        throw UsageError("option '--restore' takes a version number as --history shows it, not '" +
                         std::string(spelled) + "'");
    return number;
}

// The argument a refused single-letter option came from: getopt is still at
// it (optind) while letters of a group remain, and past it after the last.
std::string groupOf(int argc, char* argv[], char letter) {
    for (const int at : {optind, optind - 1}) {
        if (at <= 0 || at >= argc) continue;
        const std::string_view argument = argv[at];
        if (argument.size() > 1 && argument[0] == '-' && argument[1] != '-' &&
            argument.find(letter) != std::string_view::npos)
            return std::string(argument);
    }
    return "";
}

// The long options whose names begin with what was typed (up to any "=").
std::vector<std::string_view> longOptionsStartingWith(std::string_view typed) {
    typed = typed.substr(0, typed.find('='));
    std::vector<std::string_view> names;
    if (typed.empty()) return names;
    for (const option& entry : longOptions)
        if (entry.name != nullptr && std::string_view(entry.name).starts_with(typed))
            names.push_back(entry.name);
    return names;
}

// What was wrong with the option getopt refused. It tells the cases by
// optopt: 0 for a long option it does not know (or cannot tell from
// another), a long option's own value for one given a value it does not
// take, and the letter for a single-letter option it does not know.
std::string refusal(int argc, char* argv[]) {
    const bool longOptionsValue = std::any_of(
        longOptions.begin(), longOptions.end(),
        [](const option& entry) { return entry.name != nullptr && entry.val == optopt; });
    const std::string spelled = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (optopt == 0) {
        const auto names = longOptionsStartingWith(
            std::string_view(spelled).substr(std::min<std::size_t>(2, spelled.size())));
        if (names.size() < 2) return "unknown option '" + spelled + "'";
        std::string choices;
        for (const auto name : names) (choices += choices.empty() ? "--" : ", --") += name;
        return "option '" + spelled.substr(0, spelled.find('=')) + "' is ambiguous (" + choices +
               ")";
    }
    if (longOptionsValue)
        return "option '" + spelled.substr(0, spelled.find('=')) + "' takes no value";
    const char letter = static_cast<char>(optopt);
    std::string message = std::string("unknown option '-") + letter + "'";
    // "-json" for "--json": a long option written with one dash.
    const std::string group = groupOf(argc, argv, letter);
    if (!group.empty() && longOptionsStartingWith(std::string_view(group).substr(1)).size() == 1)
        message += " (in '" + group + "'; did you mean '-" + group + "'?)";
    return message;
}

}  // namespace

Options parseOptions(int argc, char* argv[]) {
    Options options;
    bool help = false, version = false;
    opterr = 0;  // the messages are ours, and go out once
    optind = 0;  // starts afresh: GNU getopt reinitialises at 0
    for (;;) {
        int index = -1;
        const int option = getopt_long(argc, argv, shortOptions, longOptions.data(), &index);
        if (option == -1) break;
        switch (option) {
            case 'h':
                help = true;
                break;
            case 'V':
                version = true;
                break;
            case listOption:
                setMode(options, Mode::list, "--list");
                break;
            case jsonOption:
                options.json = true;
                break;
            case importOption:
                setMode(options, Mode::import, "--import");
                options.importFile = optarg;
                break;
            case historyOption:
                setMode(options, Mode::history, "--history");
                break;
            case restoreOption:
                setMode(options, Mode::restore, "--restore");
                options.restoreVersion = versionNumber(optarg);
                break;
            case soundOption:
                options.sound = named(soundNames, optarg, "--sound");
                break;
            case coloursOption:
                options.colours = named(colourNames, optarg, "--colors");
                break;
            case ':':
                // Only long options take values, and getopt has moved past the one refused.
                throw UsageError("option '" + std::string(argv[optind - 1]) + "' needs a value");
            default:
                throw UsageError(refusal(argc, argv));
        }
    }
    // Help and version win over everything else, as people expect.
    if (help) {
        options.mode = Mode::help;
        return options;
    }
    if (version) {
        options.mode = Mode::version;
        return options;
    }
    if (optind < argc) {
        options.directory = argv[optind++];
        if (options.directory.empty()) throw UsageError("the DIRECTORY is empty");
    }
    if (optind < argc)
        throw UsageError(std::string("unexpected argument '") + argv[optind] +
                         "' (only one DIRECTORY is taken)");
    if (options.json && options.mode != Mode::list)
        throw UsageError("option '--json' goes with '--list'");
    return options;
}

namespace {

// The help, with {history} where the platform's history folder is named.
const char* helpTemplate() {
    return "Usage: hofedit [OPTION]... [DIRECTORY]\n"
           "Edits HALLFAME, the hall-of-fame file of Skyreachvanguard, in DIRECTORY (the\n"
           "current directory by default). At start the file is copied to HALLFAME.BAK;\n"
           "F1 in the edit form writes the pilot on screen back into its record. Before\n"
           "the copy and after each save or import, the file is also kept as a version\n"
           "in {history}.\n"
           "\n"
           "Scripting:\n"
           "      --list            print the eight pilots as a table and exit\n"
           "      --list --json     print them as JSON, one object per pilot\n"
           "      --import=FILE     write the pilots of a JSON file of that shape back\n"
           "                        (backup first; only changed pilots are written)\n"
           "      --history         list the versions of the file kept so far, newest\n"
           "                        first, with the pilots each differs in from now\n"
           "      --restore=N       put version N of --history back into the file\n"
           "                        (what it holds now is kept as a version first)\n"
           "\n"
           "Editor:\n"
           "      DIRECTORY         work on the HALLFAME there, as if started there\n"
           "      --sound=WHERE     where the beeps go: auto (the sound card, or the\n"
           "                        terminal bell over SSH or where it fails; the\n"
           "                        default), speaker (the sound card even over SSH),\n"
           "                        bell (the terminal bell only) or off\n"
           "      --colors=WHOSE    whose colours: pc (the PC's own palette, as 24-bit\n"
           "                        colours), terminal (the terminal's 16 colours)\n"
           "                        or auto (the default: pc where the terminal says\n"
           "                        it takes 24-bit colour, in its terminfo entry or\n"
           "                        COLORTERM, else terminal)\n"
           "\n"
           "Information:\n"
           "  -h, --help            show this help and exit\n"
           "  -V, --version         show the version and exit\n"
           "\n"
           "Keys:\n"
           "  Browse:  Space next pilot   E edit   Esc leave\n"
           "  Edit:    F1 save   Esc drop changes   Up/Down previous/next field\n"
           "  Field:   Ins insert/overwrite   Del Backspace   Home End   Left Right\n"
           "           Ctrl-Left/Ctrl-Right word   Ctrl-End clear to end of field\n"
           "\n"
           "The editor needs a terminal that can place the cursor. It shows the whole\n"
           "screen from 80 x 25 (80 x 24 while row 23 is blank); a smaller window shows\n"
           "the part that holds the cursor, down to 44 x 3, below which Esc leaves.\n"
           "Exit status: 0 done, 1 a file or directory could not be used, 2 a bad\n"
           "command line. See hofedit(1).\n";
}

}  // namespace

const char* helpText() {
    static const std::string text = [] {
        std::string help = helpTemplate();
        constexpr std::string_view place = "{history}";
        help.replace(help.find(place), place.size(), history::historyHomeForHelp());
        return help;
    }();
    return text.c_str();
}

}  // namespace cli
