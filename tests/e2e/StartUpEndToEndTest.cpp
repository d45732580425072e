// What the built program loads on its way to the first frame.
#include <string>

#include "EndToEnd.h"

namespace {

using e2e::EndToEndTest;

struct LocaleCase {
    const char* name;
    const char* locale;
    // What the loader reports loading at run time, or nothing.
    const char* loaded;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class StartUpLoadsTest : public EndToEndTest, public testing::WithParamInterface<LocaleCase> {};

// The run-time loader's report of a browse and Esc: in a UTF-8 or the C
// locale no character-set module (nor the sound library) is loaded; in a
// Latin-1 locale the conversion module is, which shows that the report sees it.
TEST_P(StartUpLoadsTest, LoadsOnlyWhatTheLocaleNeeds) {
    useSample();
    startEditor(std::string("LC_ALL=") + GetParam().locale + " LD_DEBUG=files ");
    ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    const std::string report = e2e::readText(dir.file("err.txt"));
    ASSERT_NE(report.find("needed by"), std::string::npos) << "no loader report: " << report;
    std::string loaded;
    for (std::size_t at = report.find("file="); at != std::string::npos;
         at = report.find("file=", at + 1)) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        if (line.find("dynamically loaded") != std::string::npos) loaded += line + "\n";
    }
    if (*GetParam().loaded == '\0') {
        EXPECT_EQ(loaded, "");
    } else {
        EXPECT_NE(loaded.find(GetParam().loaded), std::string::npos) << loaded;
    }
}

const LocaleCase locales[] = {
    {"utf8", "C.UTF-8", ""},
    {"c", "C", ""},
    {"latin1", "de_DE.ISO-8859-1", "ISO8859-1"},
};

INSTANTIATE_TEST_SUITE_P(Locales, StartUpLoadsTest, testing::ValuesIn(locales),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
