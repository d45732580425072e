#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The listing and the import work on the record's texts alone: nothing in the
// command line's library builds a console, a PC or a terminal, or even names
// one; nor does it run the editor or the program's flow, which sit above it.
TEST(CommandLayerTest, NoConsolePcOrTerminalInTheCommands) {
    const std::string command = "nm -C " + std::string(HOFEDIT_CLI_LIBRARY) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    std::string symbols;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        symbols.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0) << "nm (Debian's binutils) could not read the library:\n" << symbols;
    ASSERT_NE(symbols.find("cli::importPilots"), std::string::npos) << symbols;
    for (const char* unwanted :
         {"screen::", "terminal::", "pc::ScriptedPc", "pc::Pc", "app::EditForm",
          "app::BrowseScreen", "app::HallOfFameEditor", "runProgram", "HistoryKeeper"}) {
        const auto at = symbols.find(unwanted);
        EXPECT_EQ(at, std::string::npos)
            << unwanted << " in: "
            << (at == std::string::npos ? "" : symbols.substr(symbols.rfind('\n', at) + 1, 200));
    }
}

}  // namespace
