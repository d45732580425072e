// The speaker's sounds from the built program: through a real ALSA device
// (the file plugin writing a WAV, over a null device), or as the bell.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "EndToEnd.h"
#include "Escaped.h"
#include "ToneAnalysis.h"

namespace {

using namespace std::chrono_literals;
using testing_support::shellQuote;

const double beepHigh = 1193182.0 / 1331;  // 896.5 Hz
const double beepLow = 1193182.0 / 1587;   // 751.8 Hz
const double chirpToneMs = 0.27 * 1000 / 18.2;

class SoundEndToEndTest : public e2e::EndToEndTest {
  protected:
    // An ALSA configuration of the test's own whose default device is `pcm`.
    std::string alsaConfig(const std::string& pcm) {
        const std::string path = dir.file("asound.conf");
        std::ofstream(path) << "pcm.!default " << pcm << "\n";
        return "ALSA_CONFIG_PATH=" + shellQuote(path);
    }
    // The default device writes what it plays to sound.wav and plays it nowhere.
    std::string wavDevice() {
        return alsaConfig("{ type file slave.pcm { type null } file " +
                          shellQuote(dir.file("sound.wav")) + " format wav }");
    }

    // The editor on the sample, with what it writes to the terminal kept in
    // terminal.out. The session is taken as local unless `environment` says.
    void start(const std::string& environment, const std::string& arguments = "") {
        useSample();
        session = std::make_unique<testing_support::TmuxSession>(dir.path());
        session->tmux({"pipe-pane", "-t", "0", "cat >> " + shellQuote(dir.file("terminal.out"))});
        session->command("env -u SSH_CONNECTION -u SSH_TTY " + environment + " " +
                         shellQuote(e2e::binary) + " " + arguments +
                         " 2>err.txt; echo \"exit-status=$?\"");
        ASSERT_TRUE(session->waitFor("Tomas Vrell")) << session->screenText();
    }

    // A refused key (Ctrl-C in the name field), then a correction (rank 9
    // becomes 6, with the chirp), then back out and leave. Each sound plays
    // out before the next key: the beep (the first of `sounds`, where it is
    // heard) and the chirp (all of them).
    void refuseThenCorrect(std::pair<long, long> sounds) {
        session->keys({"e"});
        ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
        session->keys({"C-c"});
        waitForSounds(sounds.first);  // the beep plays out on its own
        session->keys({"Down"});
        session->type("9");
        session->keys({"Down"});
        ASSERT_TRUE(session->waitFor("Rank............... 6")) << session->screenText();
        waitForSounds(sounds.second);
        session->keys({"Escape"});
        ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
        session->keys({"Escape"});
        ASSERT_TRUE(waitForExit(0)) << session->screenText();
    }

    // Until `count` sounds have played out: bells on the terminal, or runs
    // of sound that silence follows in the WAV device's file. Where none is
    // to be heard (no sound, or a device that takes it and fails), there is
    // nothing to watch: a while that any sound plays out in.
    void waitForSounds(long count) {
        if (count == 0) {
            std::this_thread::sleep_for(300ms);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (bells() + soundsPlayedOut() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "fewer than " << count << " sounds played";
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    long soundsPlayedOut() const {
        const auto wav = testing_support::readWav(dir.file("sound.wav"));
        if (!wav || wav->rate == 0) return 0;
        const auto runs = testing_support::analyseTones(wav->samples, wav->rate);
        const double writtenMs = 1000.0 * static_cast<double>(wav->samples.size()) / wav->rate;
        long ended = 0;
        for (const auto& run : runs) {
            if (run.startMs + run.lengthMs + silenceAfter < writtenMs) ++ended;
        }
        return ended;
    }
    // ms: more than the silence that separates runs, which no sound holds within
    static constexpr double silenceAfter = 2;

    long bells() const {
        const std::string out = e2e::readText(dir.file("terminal.out"));
        return std::count(out.begin(), out.end(), '\a');
    }
    // The runs of sound the WAV device played; none when it never opened.
    std::size_t soundsPlayed() const {
        const auto wav = testing_support::readWav(dir.file("sound.wav"));
        return wav ? testing_support::analyseTones(wav->samples, wav->rate).size() : 0;
    }
};

void expectTones(const testing_support::HeardRun& run,
                 const std::vector<std::pair<double, double>>& expected) {
    ASSERT_EQ(run.tones.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [frequency, lengthMs] = expected[i];
        EXPECT_NEAR(run.tones[i].frequency, frequency, frequency * 0.005) << "tone " << i;
        EXPECT_NEAR(run.tones[i].lengthMs, lengthMs, 2.0) << "tone " << i;
    }
}

TEST_F(SoundEndToEndTest, TheBeepAndTheChirpPlayThroughTheSoundCard) {
    start(wavDevice());
    refuseThenCorrect({1, 2});
    const auto wav = testing_support::readWav(dir.file("sound.wav"));
    ASSERT_TRUE(wav.has_value()) << "no WAV written";
    const auto runs = testing_support::analyseTones(wav->samples, wav->rate);
    const std::string heard = testing_support::describe(runs);
    ASSERT_EQ(runs.size(), 2u) << heard;
    {
        SCOPED_TRACE("the beep\n" + heard);
        expectTones(runs[0], {{beepHigh, 33}, {beepLow, 47}});
    }
    {
        SCOPED_TRACE("the chirp\n" + heard);
        std::vector<std::pair<double, double>> chirp;
        for (int i = 0; i < 11; ++i) chirp.emplace_back(1000.0 + 100 * i, chirpToneMs);
        expectTones(runs[1], chirp);
    }
    for (const auto& run : runs) EXPECT_LT(run.peak, 32767 / 4) << "a moderate level";
    EXPECT_EQ(bells(), 0);
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");
}

// Where the sound card cannot play, or belongs to another machine, or is not
// wanted, the bell rings once per sound, or nothing does; the program goes on.
struct BellCase {
    const char* name;
    std::string environment;  // with {wav} for the WAV device
    std::string arguments;
    long bells;
    long orBells = -1;  // where it depends on timing: also this many
};

class SoundFallbackTest : public SoundEndToEndTest, public testing::WithParamInterface<BellCase> {};

TEST_P(SoundFallbackTest, RingsTheBellOrNothing) {
    std::string environment = GetParam().environment;
    if (const auto at = environment.find("{wav}"); at != std::string::npos)
        environment.replace(at, 5, wavDevice());
    const auto device = [&](const std::string& name, const std::string& pcm) {
        if (const auto at = environment.find(name); at != std::string::npos)
            environment.replace(at, name.size(), alsaConfig(pcm));
    };
    device("{nocard}", "{ type hw card 31 }");
    // ALSA's library made unreadable for the program alone (a mount namespace
    // of its own): the machine has no sound library at all.
    if (const auto at = environment.find("{nolibrary}"); at != std::string::npos) {
        environment.replace(at, 11,
                            "unshare --mount sh -c 'lib=$(ldconfig -p | sed -n "
                            "\"s/.*libasound[.]so[.]2 .*=> //p\" | head -n 1) && "
                            "mount --bind /dev/null \"$(readlink -f \"$lib\")\" && "
                            "exec \"$@\"' without-alsa");
    }
    // Opens, then fails at the first writes: there is no such directory.
    device("{failing}", "{ type file slave.pcm { type null } file " +
                            shellQuote(dir.file("gone/sound.wav")) + " format wav }");
    // Opening a FIFO that nobody reads waits for ever.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    device("{blocking}", "{ type file slave.pcm { type null } file " +
                             shellQuote(dir.file("fifo")) + " format raw }");
    start(environment, GetParam().arguments);
    // Where it depends on timing, the fewer of the bells, and none for the beep.
    const long fewest =
        GetParam().orBells < 0 ? GetParam().bells : std::min(GetParam().bells, GetParam().orBells);
    refuseThenCorrect({fewest == 2 ? 1 : 0, fewest});
    if (GetParam().orBells < 0) {
        EXPECT_EQ(bells(), GetParam().bells);
    } else {
        EXPECT_TRUE(bells() == GetParam().bells || bells() == GetParam().orBells) << bells();
    }
    EXPECT_EQ(soundsPlayed(), 0u) << "sound reached the sound card";
    EXPECT_EQ(e2e::readText(dir.file("err.txt")), "");
}

const BellCase bellCases[] = {
    {"no sound card", "{nocard}", "", 2},
    {"no sound library", "{wav} {nolibrary}", "", 2},
    {"a device that does not open in time", "{blocking}", "", 2},
    // The beep went to the device, which failed during it or after it; the
    // chirp rings, and the beep's second tone if the failure came first.
    {"a device that fails while playing", "{failing}", "", 1, 2},
    {"a remote session", "SSH_TTY=/dev/pts/9 {wav}", "", 2},
    {"a remote session by its connection", "SSH_CONNECTION='10.0.0.1 22 10.0.0.2 22' {wav}", "", 2},
    {"the bell asked for", "{wav}", "--sound=bell", 2},
    {"sound off", "{wav}", "--sound=off", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SoundFallbackTest, testing::ValuesIn(bellCases),
                         testing_support::nameOfCase);

// A paste that the name field refuses all but 22 characters of is taken at
// once, with one bell, and the keys after it work as ever.
TEST_F(SoundEndToEndTest, APasteIntoTheNameFieldRingsOnce) {
    start("", "--sound=bell");
    session->keys({"e"});
    ASSERT_TRUE(session->waitFor("F1 - Save Pilot")) << session->screenText();
    session->keys({"C-End"});  // the name field emptied
    std::string text;
    for (int i = 0; i < 10000; ++i) text += static_cast<char>('a' + i % 26);
    std::ofstream(dir.file("paste.txt")) << text;
    session->tmux({"load-buffer", dir.file("paste.txt")});
    session->tmux({"paste-buffer", "-t", "0"});
    ASSERT_TRUE(session->waitFor("Pilot's Name....... " + text.substr(0, 22)))
        << session->screenText();
    session->keys({"Escape"});
    ASSERT_TRUE(session->waitFor("SPACEBAR - Next Pilot")) << session->screenText();
    EXPECT_TRUE(session->waitFor("Tomas Vrell")) << "Esc dropped the pasted name";
    session->keys({"Escape"});
    ASSERT_TRUE(waitForExit(0)) << session->screenText();
    EXPECT_EQ(bells(), 1);
}

// --sound=speaker insists on the sound card, remote session or not.
TEST_F(SoundEndToEndTest, SpeakerPlaysThroughTheSoundCardEvenRemotely) {
    start("SSH_TTY=/dev/pts/9 " + wavDevice(), "--sound=speaker");
    refuseThenCorrect({1, 2});
    EXPECT_EQ(soundsPlayed(), 2u);
    EXPECT_EQ(bells(), 0);
}

// The sound library is loaded when the first tone is due, never at start.
TEST(SoundLibraryTest, TheProgramIsNotLinkedWithIt) {
    const std::string command = "readelf --dynamic " + shellQuote(e2e::binary) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string needed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        if (std::strstr(line, "(NEEDED)") != nullptr) needed += line;
    }
    ASSERT_EQ(pclose(pipe), 0) << "readelf (binutils, scripts/install-deps.sh) failed";
    EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libasound"), std::string::npos) << needed;
}

}  // namespace
