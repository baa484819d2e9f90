// The real kestrel4 in a window of an X server: keys typed through XTEST, the window read back at
// each wait and compared pixel for pixel with the picture of the same wait in a headless run, and
// every way a run ends checked for its exit code, the window's end and the terminal's settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "runtime/startup/startup.h"
#include "tests/window/kestrel_process.h"
#include "tests/window/window_picture.h"
#include "tests/window/x_session.h"

namespace window_testing {

void PrintTo(const TerminalModes& modes, std::ostream* out) {
    *out << std::hex << "{iflag " << modes.input << ", oflag " << modes.output << ", cflag " << modes.control
         << ", lflag " << modes.local << std::dec << ", " << modes.controlCharacters.size() << " control characters}";
}

}  // namespace window_testing

namespace {

using namespace std::chrono_literals;
using namespace window_testing;

const std::string kestrelProgram = KESTREL4_PROGRAM;
const std::string windowTitle = "KESTREL4";
constexpr Seconds windowTimeout{15};  // the first start also loads the X and GL libraries
constexpr Seconds pictureTimeout{5};
constexpr Seconds exitTimeout{5};

enum class Wait { firstPrompt, patternPrompt, finalPrompt };
const char* nameOf(Wait wait) {
    switch (wait) {
    case Wait::firstPrompt: return "FirstPrompt";
    case Wait::patternPrompt: return "PatternPrompt";
    case Wait::finalPrompt: return "FinalPrompt";
    }
    return "";
}

const KeyStroke keyA{"a", {}};
const KeyStroke keyB{"b", {}};

// The pictures at the three waits of a headless run of the same program: the reference that the
// window must show, made by the other platform.
const std::vector<Picture>& headlessPictures() {
    static const std::vector<Picture> pictures = [] {
        headless::Session script;
        const platform::KeyEvent a{'a', 30};
        script.keysAtWaits = {{a}, {a}, {a}};
        headless::resetSession(script);
        const int exitCode = runtime::runProgram();
        return exitCode == 0 ? headless::session().picturesAtWaits : std::vector<Picture>{};
    }();
    return pictures;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class KestrelWindow : public ::testing::Test {
protected:
    // `displayVariable` names the environment variable that holds the X server's display.
    explicit KestrelWindow(const char* displayVariable = "DISPLAY")
        : serverVariable(displayVariable), server(environmentValue(displayVariable)), x(server) {}

    void SetUp() override {
        if (server.empty())
            GTEST_SKIP() << serverVariable << " is not set: no X server for these tests (scripts/test starts them)";
        ASSERT_TRUE(x.connected()) << "cannot connect to the X server " << server;
        ASSERT_TRUE(x.hasXTest()) << "the X server has no XTEST extension to type keys with";
        ASSERT_EQ(headlessPictures().size(), 3u) << "the headless reference run did not stop at three waits";
        x.setNumLock(false);
        char pattern[] = "/tmp/kestrel4-window-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern)) << "no temporary directory";
        workingDirectory = pattern;
    }

    void TearDown() override {
        process.reset();  // kills a child that is still running
        if (!workingDirectory.empty()) std::filesystem::remove_all(workingDirectory);
    }

    // Starts kestrel4 in the test's own directory and waits for its window.
    void launch(std::vector<std::string> arguments, std::optional<int> scale) {
        expectedScale = scale;
        process = std::make_unique<KestrelProcess>();
        ASSERT_TRUE(process->start(kestrelProgram, {std::move(arguments), workingDirectory, server})) << process->error();
        waitUntil([&] {
            window = x.findWindow(windowTitle, process->pid());
            return window || !process->running();
        }, windowTimeout);
        ASSERT_TRUE(window) << "no window titled " << windowTitle << " appeared; kestrel4 "
                            << (process->running() ? "still running" : "ended") << "; its error output: "
                            << process->errorOutput();
    }

    void press(const KeyStroke& key) { ASSERT_TRUE(x.pressKey(key)) << "the keymap has no key " << key.keyName; }

    // The window comes to show the headless picture of `wait`, in two captures in a row.
    ::testing::AssertionResult shows(Wait wait, Seconds timeout = pictureTimeout) {
        const Picture& expected = headlessPictures()[static_cast<std::size_t>(wait)];
        const std::string name = currentTestName() + "-" + nameOf(wait);
        std::optional<Sampled> previous;
        std::optional<RgbImage> capture;
        const bool shown = waitUntil([&] {
            if (!process->running()) return true;
            capture = x.readWindow(*window);
            if (!capture) return false;
            Sampled sampled = samplePicture(*capture);
            const bool steady = previous && *previous == sampled;
            previous = std::move(sampled);
            return steady && previous->problem.empty() && previous->picture == expected &&
                   (!expectedScale || previous->scale == *expectedScale);
        }, timeout);
        if (!process->running())
            return ::testing::AssertionFailure() << "kestrel4 ended (" << describeStatus(*process->waitForExit(0s))
                                                 << ") before showing the " << nameOf(wait);
        if (!previous) return ::testing::AssertionFailure() << "the window could not be read";
        if (!previous->problem.empty()) {
            if (capture) writeCapture(*capture, name + "-window.ppm");
            return ::testing::AssertionFailure() << name << ": " << previous->problem << "; the capture is in "
                                                 << name << "-window.ppm";
        }
        if (shown) return ::testing::AssertionSuccess();
        if (previous->picture != expected) return picturesMatch(expected, previous->picture, name);
        return ::testing::AssertionFailure() << "shown at scale " << previous->scale << ", not " << *expectedScale;
    }

    // The first capture within `duration` that is not the picture of `wait` (or says why none
    // could be taken); nothing when the window shows that picture all along.
    std::optional<Sampled> departureFrom(Wait wait, Seconds duration) {
        const Picture& expected = headlessPictures()[static_cast<std::size_t>(wait)];
        std::optional<Sampled> departure;
        waitUntil([&] {
            const std::optional<RgbImage> capture = process->running() ? x.readWindow(*window) : std::nullopt;
            Sampled sampled = capture ? samplePicture(*capture) : Sampled{{}, 0, "the window is gone or kestrel4 ended"};
            if (sampled.problem.empty() && sampled.picture == expected) return false;
            departure = std::move(sampled);
            return true;
        }, duration);
        return departure;
    }

    // For all of `duration`, the program runs and its window shows the picture of `wait`.
    ::testing::AssertionResult keepsShowing(Wait wait, Seconds duration) {
        const std::optional<Sampled> departure = departureFrom(wait, duration);
        if (!departure) return ::testing::AssertionSuccess();
        if (!departure->problem.empty()) return ::testing::AssertionFailure() << departure->problem;
        return picturesMatch(headlessPictures()[static_cast<std::size_t>(wait)], departure->picture,
                             currentTestName() + "-" + nameOf(wait));
    }

    // The end of every run: exit code 0, the window gone, the terminal as it was, nothing printed
    // but what the terminal itself echoes.
    void expectCleanEnd(const std::string& terminalEcho = "") {
        const std::optional<int> status = process->waitForExit(exitTimeout);
        ASSERT_TRUE(status) << "kestrel4 still runs " << exitTimeout.count() << " s after it was told to end";
        EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status) << "; error output: " << process->errorOutput();
        EXPECT_TRUE(waitUntil([&] { return !x.findWindow(windowTitle, process->pid()); }, 2s)) << "the window stayed";
        EXPECT_EQ(process->terminalModes(), process->modesAtStart()) << "the terminal's settings were not restored";
        EXPECT_EQ(process->terminalOutput(), terminalEcho) << "an orderly end writes nothing to standard output";
    }

    const char* serverVariable;
    std::string server;
    XSession x;
    std::unique_ptr<KestrelProcess> process;
    std::optional<XWindowId> window;
    std::optional<int> expectedScale;
    std::filesystem::path workingDirectory;
};

// A whole run at each scale: each prompt exactly as the headless run shows it, a key at each,
// and the end after the last one.
class WholeRun : public KestrelWindow, public ::testing::WithParamInterface<int> {};

TEST_P(WholeRun, ShowsEachWaitAsTheHeadlessRunAndEndsAfterTheLastKey) {
    const int scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", std::to_string(scale)}, scale));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(keyA);
    }
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Scales, WholeRun, ::testing::Values(1, 2),
                         [](const auto& scale) { return "Scale" + std::to_string(scale.param); });

// The first key ends the wait, the second is found by the triangle stage's first poll: the run ends
// there instead of waiting at the pattern prompt.
TEST_F(KestrelWindow, TwoKeysAtTheFirstPromptEndTheRunInTheTriangle) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(keyA);
    press(keyB);
    expectCleanEnd();
}

TEST_F(KestrelWindow, KeysThatPollingDiscardsLeaveTheFirstPromptWaiting) {
    const std::vector<KeyStroke> discarded = {
        {"Escape", {"Alt_L"}},      // (0, 1)
        {"KP_Begin", {}},           // keypad 5 with Num Lock off: (0, 76)
        {"Pause", {"Control_L"}},   // Ctrl+Break: (0, 0)
        {"BackSpace", {"Alt_L"}},   // (0, 14)
    };
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    for (const KeyStroke& key : discarded) {
        press(key);
        std::string held;
        for (const std::string& modifier : key.heldModifiers) held += modifier + "+";
        ASSERT_TRUE(keepsShowing(Wait::firstPrompt, 400ms)) << "after " << held << key.keyName;
    }
    press({"F1", {}});
    EXPECT_TRUE(shows(Wait::patternPrompt)) << "F1 should end the wait";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

enum class Ending { closeWindow, terminate, interrupt, ctrlCInTerminal };
enum class Phase { firstPrompt, drawing, patternPrompt, finalPrompt };

struct EndingCase {
    Ending ending;
    Phase phase;
};

std::string nameOf(const EndingCase& c) {
    static const char* const endings[] = {"CloseWindow", "Sigterm", "Sigint", "CtrlCInTerminal"};
    static const char* const phases[] = {"FirstPrompt", "Drawing", "PatternPrompt", "FinalPrompt"};
    return std::string(endings[static_cast<int>(c.ending)]) + "At" + phases[static_cast<int>(c.phase)];
}

void PrintTo(const EndingCase& c, std::ostream* out) { *out << nameOf(c); }

class EndingTheRun : public KestrelWindow, public ::testing::WithParamInterface<EndingCase> {
protected:
    // Brings the run to `phase`; drawing is paced so that it lasts seconds.
    void reach(Phase phase) {
        ASSERT_NO_FATAL_FAILURE(launch(phase == Phase::drawing ? std::vector<std::string>{"--scale", "1", "--pace", "2000"}
                                                               : std::vector<std::string>{"--scale", "1"},
                                       1));
        ASSERT_TRUE(shows(Wait::firstPrompt));
        if (phase == Phase::firstPrompt) return;
        press(keyA);
        if (phase == Phase::drawing) {
            ASSERT_TRUE(departureFrom(Wait::firstPrompt, pictureTimeout)) << "the triangle never began";
            ASSERT_TRUE(process->running()) << "the paced triangle should take seconds";
            return;
        }
        ASSERT_TRUE(shows(Wait::patternPrompt));
        if (phase == Phase::patternPrompt) return;
        press(keyA);
        ASSERT_TRUE(shows(Wait::finalPrompt));
    }

    void end(Ending ending) {
        switch (ending) {
        case Ending::closeWindow: x.sendDeleteWindow(*window); break;
        case Ending::terminate: process->sendSignal(SIGTERM); break;
        case Ending::interrupt: process->sendSignal(SIGINT); break;
        case Ending::ctrlCInTerminal: process->type("\x03"); break;
        }
    }
};

TEST_P(EndingTheRun, EndsWithExitCodeZeroAndLeavesTheTerminalAsItWas) {
    ASSERT_NO_FATAL_FAILURE(reach(GetParam().phase));
    end(GetParam().ending);
    expectCleanEnd(GetParam().ending == Ending::ctrlCInTerminal ? "^C" : "");
}

std::vector<EndingCase> everyEnding() {
    std::vector<EndingCase> cases;
    for (Ending ending : {Ending::closeWindow, Ending::terminate, Ending::interrupt, Ending::ctrlCInTerminal})
        for (Phase phase : {Phase::firstPrompt, Phase::drawing, Phase::patternPrompt, Phase::finalPrompt})
            cases.push_back({ending, phase});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, EndingTheRun, ::testing::ValuesIn(everyEnding()),
                         [](const auto& ending) { return nameOf(ending.param); });

TEST_F(KestrelWindow, PrintScreenSavesThePictureAsPngAndNamesIt) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "2"}, 2));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press({"Print", {}});
    const std::filesystem::path file = workingDirectory / "kestrel4-0001.png";
    std::optional<RgbImage> saved;
    waitUntil([&] { return (saved = readPng(file.string())).has_value(); }, pictureTimeout);
    ASSERT_TRUE(saved) << file << " was not written, or is no PNG file; error output: " << process->errorOutput();
    const Sampled sampled = samplePicture(*saved);
    ASSERT_EQ(sampled.problem, "");
    EXPECT_TRUE(picturesMatch(headlessPictures()[0], sampled.picture, currentTestName()));
    EXPECT_TRUE(waitUntil([&] { return process->errorOutput().find("kestrel4-0001.png") != std::string::npos; }, 2s))
        << "the file's name is not in the error output: " << process->errorOutput();
    EXPECT_TRUE(keepsShowing(Wait::firstPrompt, 300ms)) << "PrintScreen is no key for the program";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// A measurement, not a limit: the CPU that a waiting program burns shows whether its wait blocks.
TEST_F(KestrelWindow, CpuTimeWhileWaitingAtTheFirstPrompt) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    const Seconds cpuBefore = process->cpuTime();
    const auto start = Clock::now();
    std::this_thread::sleep_for(3s);
    const Seconds cpu = process->cpuTime() - cpuBefore;
    const Seconds elapsed = Clock::now() - start;
    ASSERT_TRUE(process->running());
    const double percent = 100.0 * cpu.count() / elapsed.count();
    RecordProperty("idle_cpu_percent_of_a_core", std::to_string(percent));
    std::printf("kestrel4 at the first prompt: %.3f s of CPU in %.2f s, %.1f%% of a core\n", cpu.count(),
                elapsed.count(), percent);
    EXPECT_TRUE(shows(Wait::firstPrompt));
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// Fullscreen needs a window manager: on a bare Xvfb the picture comes out wrong.
class FullscreenWindow : public KestrelWindow {
protected:
    FullscreenWindow() : KestrelWindow("KESTREL_WM_DISPLAY") {}
};

const KeyStroke altEnter{"Return", {"Alt_L"}};

// On the 1600×1200 screen the largest whole scale is 2, the picture centred in black.
TEST_F(FullscreenWindow, AltEnterFillsTheScreenAtTheLargestWholeScaleAndReturns) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(altEnter);
    expectedScale = 2;
    ASSERT_TRUE(shows(Wait::firstPrompt)) << "in fullscreen";
    press(altEnter);
    expectedScale = 1;
    ASSERT_TRUE(shows(Wait::firstPrompt)) << "back in the window";
    press(keyA);
    EXPECT_TRUE(shows(Wait::patternPrompt)) << "after fullscreen the window still takes the keys";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

TEST_F(FullscreenWindow, FullscreenOptionShowsAWholeRunInFullscreen) {
    ASSERT_NO_FATAL_FAILURE(launch({"--fullscreen"}, 2));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(keyA);
    }
    expectCleanEnd();
}

// No display to be had: the report of error 5, then the end-of-run prompt waits for one key from
// the terminal, in raw mode without echo, and the terminal is restored afterwards.
TEST(KestrelWithoutDisplay, ReportsIllegalFunctionCallAndWaitsForAKeyFromTheTerminal) {
    KestrelProcess process;
    ASSERT_TRUE(process.start(kestrelProgram, {{}, {}, ""})) << process.error();
    const std::string prompt = "Hit any key to return to system";
    ASSERT_TRUE(process.waitForTerminalText(prompt, 10s))
        << "standard output: " << ::testing::PrintToString(process.terminalOutput())
        << "; error output: " << process.errorOutput();
    const bool raw = waitUntil([&] {
        const tcflag_t local = process.terminalModes().local;
        return (local & (ECHO | ICANON)) == 0;
    }, 3s);
    EXPECT_TRUE(raw) << "the key wait should put the terminal in raw mode without echo";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(process.running()) << "kestrel4 ended without waiting for a key";
    process.type("x");
    const std::optional<int> status = process.waitForExit(exitTimeout);
    ASSERT_TRUE(status) << "a key typed into the terminal did not end the wait";
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status);
    const std::regex report("\r\nIllegal function call in module KESTREL4 at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"
                            "\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(std::regex_match(process.terminalOutput(), report)) << ::testing::PrintToString(process.terminalOutput());
    EXPECT_EQ(process.terminalModes(), process.modesAtStart());
}

}  // namespace
