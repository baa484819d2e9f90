// The real kestrel4 in a window of an X server: keys typed through XTEST, the window read back at
// each wait and compared pixel for pixel with the picture of the same wait in a headless run, and
// every way a run ends checked for its exit code, the window's end and the terminal's settings:
// the user's ends, and the faults (signals, a terminal or standard stream gone, the X server killed).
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
#include "tests/window/x_server.h"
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

std::vector<Picture> headlessPicturesAtWaits(bool outputToConsole) {
    headless::ScriptedRun script;
    const platform::KeyEvent a{'a', 30};
    script.keysAtWaits = {{a}, {a}, {a}};
    script.standardOutputIsConsole = outputToConsole;
    headless::resetScriptedRun(script);
    const int exitCode = runtime::runProgram();
    return exitCode == 0 ? headless::scriptedRun().picturesAtWaits : std::vector<Picture>{};
}

// The pictures at the three waits of a headless run of the same program: the reference that the
// window must show, made by the other platform. With standard output redirected the prompts go
// there as bytes, and the window shows the figures alone.
const std::vector<Picture>& headlessPictures(bool outputToConsole = true) {
    if (outputToConsole) {
        static const std::vector<Picture> pictures = headlessPicturesAtWaits(true);
        return pictures;
    }
    static const std::vector<Picture> pictures = headlessPicturesAtWaits(false);
    return pictures;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// One row for each fault case: how the run ended and what became of the terminal. The rows of one
// test program are printed as a table when it ends, so a run of all the cases shows them together.
struct FaultRow {
    std::string name, end, terminal;
};

std::vector<FaultRow>& faultRows() {
    static std::vector<FaultRow> rows;
    return rows;
}

class FaultTablePrinter : public ::testing::Environment {
public:
    void TearDown() override {
        if (faultRows().empty()) return;
        std::printf("\n| fault case | end | terminal |\n|---|---|---|\n");
        for (const FaultRow& row : faultRows())
            std::printf("| %s | %s | %s |\n", row.name.c_str(), row.end.c_str(), row.terminal.c_str());
        faultRows().clear();  // each repetition of the tests prints its own table
    }
};

[[maybe_unused]] ::testing::Environment* const faultTable = ::testing::AddGlobalTestEnvironment(new FaultTablePrinter);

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

enum class Phase { firstPrompt, drawing, patternPrompt, finalPrompt };
const char* nameOf(Phase phase) {
    static const char* const names[] = {"FirstPrompt", "Drawing", "PatternPrompt", "FinalPrompt"};
    return names[static_cast<int>(phase)];
}

class KestrelWindow : public ::testing::Test {
protected:
    // `displayVariable` names the environment variable that holds the X server's display.
    explicit KestrelWindow(const char* displayVariable = "DISPLAY")
        : KestrelWindow(environmentValue(displayVariable),
                        std::string(displayVariable) + " is not set: no X server for these tests (scripts/test starts them)") {}
    // On the X server `display`; the tests skip, saying `whyNoServer`, when it is empty.
    KestrelWindow(const std::string& display, std::string whyNoServer)
        : noServer(std::move(whyNoServer)), server(display), x(server) {}

    void SetUp() override {
        if (server.empty()) GTEST_SKIP() << noServer;
        ASSERT_TRUE(x.connected()) << "cannot connect to the X server " << server;
        ASSERT_TRUE(x.hasXTest()) << "the X server has no XTEST extension to type keys with";
        ASSERT_EQ(headlessPictures().size(), 3u) << "the headless reference run did not stop at three waits";
        x.setNumLock(false);
        char pattern[] = "/tmp/kestrel4-window-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern)) << "no temporary directory";
        workingDirectory = pattern;
    }

    void TearDown() override {
        if (!faultCase.empty() && process) recordFault();
        process.reset();  // kills a child that is still running
        if (!workingDirectory.empty()) std::filesystem::remove_all(workingDirectory);
    }

    // Starts kestrel4 in the test's own directory.
    void start(std::vector<std::string> arguments, Stream input, Stream output) {
        process = std::make_unique<KestrelProcess>();
        ASSERT_TRUE(process->start(kestrelProgram, {std::move(arguments), workingDirectory, server, input, output}))
            << process->error();
    }

    // Starts kestrel4 with its standard input on the terminal, and waits for its window. Standard
    // output elsewhere than the terminal takes the prompts' text out of the pictures.
    void launch(std::vector<std::string> arguments, std::optional<int> scale, Stream output = Stream::terminal) {
        expectedScale = scale;
        outputToConsole = output == Stream::terminal;
        ASSERT_NO_FATAL_FAILURE(start(std::move(arguments), Stream::terminal, output));
        waitUntil([&] {
            window = x.findWindow(windowTitle, process->pid());
            return window || !process->running();
        }, windowTimeout);
        ASSERT_TRUE(window) << "no window titled " << windowTitle << " appeared; kestrel4 "
                            << (process->running() ? "still running" : "ended") << "; its error output: "
                            << process->errorOutput();
    }

    void press(const KeyStroke& key) { ASSERT_TRUE(x.pressKey(key)) << "the keymap has no key " << key.keyName; }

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

    const Picture& expectedAt(Wait wait) const {
        return headlessPictures(outputToConsole)[static_cast<std::size_t>(wait)];
    }

    // The window comes to show the headless picture of `wait`, in two captures in a row.
    ::testing::AssertionResult shows(Wait wait, Seconds timeout = pictureTimeout) {
        const Picture& expected = expectedAt(wait);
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
        const Picture& expected = expectedAt(wait);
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
        return picturesMatch(expectedAt(wait), departure->picture, currentTestName() + "-" + nameOf(wait));
    }

    // The end of every run: exit code 0, the window gone, the terminal as it was (unless the test
    // closed it), nothing printed but what the terminal itself echoes.
    void expectCleanEnd(const std::string& terminalEcho = "") {
        const std::optional<int> status = process->waitForExit(exitTimeout);
        ASSERT_TRUE(status) << "kestrel4 still runs " << exitTimeout.count() << " s after it was told to end";
        EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status) << "; error output: " << process->errorOutput();
        EXPECT_TRUE(waitUntil([&] { return !x.findWindow(windowTitle, process->pid()); }, 2s)) << "the window stayed";
        if (process->terminalOpen()) {
            EXPECT_EQ(process->terminalModes(), process->modesAtStart()) << "the terminal's settings were not restored";
        }
        EXPECT_EQ(process->terminalOutput(), terminalEcho) << "an orderly end writes nothing to standard output";
    }

    // The fault table's row for this run, which has ended or is taken as still running.
    void recordFault() {
        const std::optional<int> status = process->waitForExit(0s);
        std::string end = status ? describeStatus(*status) : "still running";
        if (status && WIFSIGNALED(*status) && WCOREDUMP(*status)) end += ", core dumped";
        const std::string terminal = !process->terminalOpen() ? "closed by the test"
                                     : process->terminalModes() == process->modesAtStart() ? "restored"
                                                                                           : "changed";
        faultRows().push_back({faultCase, end, terminal});
        RecordProperty("end", end);
        RecordProperty("terminal", terminal);
    }

    std::string noServer;
    std::string faultCase;  // set by a fault test: its row of the fault table, written at its end
    std::string server;
    XSession x;
    std::unique_ptr<KestrelProcess> process;
    std::optional<XWindowId> window;
    std::optional<int> expectedScale;
    bool outputToConsole = true;  // which headless run's pictures the window must show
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
// there instead of waiting at the pattern prompt. Both keys are typed while kestrel4 is stopped,
// so that both wait in its queue when it goes on: typed into a running program, the second could
// come after the triangle, which takes some 20 ms, and end the pattern prompt instead.
TEST_F(KestrelWindow, TwoKeysAtTheFirstPromptEndTheRunInTheTriangle) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    process->sendSignal(SIGSTOP);
    press(keyA);
    press(keyB);
    std::this_thread::sleep_for(100ms);  // for the server to hand both keys over
    process->sendSignal(SIGCONT);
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

// The user's ends and the faults that should end a run the same way. SIGHUP is the terminal going
// away as a signal; closing the terminal is the real thing, after which its settings are gone.
enum class Ending { closeWindow, terminate, interrupt, ctrlCInTerminal, hangUp, closeTerminal };

struct EndingCase {
    Ending ending;
    Phase phase;
};

std::string nameOf(const EndingCase& c) {
    static const char* const endings[] = {"CloseWindow", "Sigterm", "Sigint", "CtrlCInTerminal", "Sighup",
                                          "TerminalClosed"};
    return std::string(endings[static_cast<int>(c.ending)]) + "At" + nameOf(c.phase);
}

void PrintTo(const EndingCase& c, std::ostream* out) { *out << nameOf(c); }

class EndingTheRun : public KestrelWindow, public ::testing::WithParamInterface<EndingCase> {
protected:
    void end(Ending ending) {
        switch (ending) {
        case Ending::closeWindow: x.sendDeleteWindow(*window); break;
        case Ending::terminate: process->sendSignal(SIGTERM); break;
        case Ending::interrupt: process->sendSignal(SIGINT); break;
        case Ending::ctrlCInTerminal: process->type("\x03"); break;
        case Ending::hangUp: process->sendSignal(SIGHUP); break;
        case Ending::closeTerminal: process->closeTerminal(); break;
        }
    }
};

TEST_P(EndingTheRun, EndsWithExitCodeZeroAndLeavesTheTerminalAsItWas) {
    const Ending ending = GetParam().ending;
    faultCase = nameOf(GetParam());
    ASSERT_NO_FATAL_FAILURE(reach(GetParam().phase));
    end(ending);
    expectCleanEnd(ending == Ending::ctrlCInTerminal ? "^C" : "");
}

std::vector<EndingCase> everyEnding() {
    std::vector<EndingCase> cases;
    for (Ending ending : {Ending::closeWindow, Ending::terminate, Ending::interrupt, Ending::ctrlCInTerminal,
                          Ending::hangUp, Ending::closeTerminal})
        for (Phase phase : {Phase::firstPrompt, Phase::drawing, Phase::patternPrompt, Phase::finalPrompt})
            cases.push_back({ending, phase});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, EndingTheRun, ::testing::ValuesIn(everyEnding()),
                         [](const auto& ending) { return nameOf(ending.param); });

// Standard output gone while standard input is the terminal: the prompts go to standard output,
// not into the picture, and the text that cannot be written is lost; the window still takes a
// key at each prompt. A closed descriptor must not be taken over by the X server's connection,
// whose stream the prompts would then corrupt.
enum class OutputFault { pipeClosedAfterTheFirstPrompt, closed };

std::string nameOf(OutputFault fault) {
    return fault == OutputFault::pipeClosedAfterTheFirstPrompt ? "PipeClosedAfterTheFirstPrompt" : "Closed";
}

void PrintTo(OutputFault fault, std::ostream* out) { *out << nameOf(fault); }

class StandardOutputFault : public KestrelWindow, public ::testing::WithParamInterface<OutputFault> {};

TEST_P(StandardOutputFault, TheWindowTakesAKeyAtEachPromptAndTheRunEndsInOrder) {
    const bool piped = GetParam() == OutputFault::pipeClosedAfterTheFirstPrompt;
    faultCase = "StandardOutput" + nameOf(GetParam());
    ASSERT_EQ(headlessPictures(false).size(), 3u) << "the headless run with redirected output did not stop at three waits";
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1, piped ? Stream::pipe : Stream::closed));
    if (piped) {
        const std::string firstPrompt = "First, just a triangle\r\nHit any key to start\r\n";
        EXPECT_TRUE(waitUntil([&] { return process->pipedOutput() == firstPrompt; }, pictureTimeout))
            << "standard output: " << ::testing::PrintToString(process->pipedOutput());
        process->closeOutputPipe();
    }
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(keyA);
    }
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Faults, StandardOutputFault,
                         ::testing::Values(OutputFault::pipeClosedAfterTheFirstPrompt, OutputFault::closed),
                         [](const auto& fault) { return nameOf(fault.param); });

// No standard input at all is redirected input already at its end: the first wait reads the end,
// and the run ends there, in order.
TEST_F(KestrelWindow, ClosedStandardInputEndsTheRunAtTheFirstWait) {
    faultCase = "StandardInputClosed";
    ASSERT_NO_FATAL_FAILURE(start({"--scale", "1"}, Stream::closed, Stream::terminal));
    const std::optional<int> status = process->waitForExit(windowTimeout);
    ASSERT_TRUE(status) << "kestrel4 still runs " << windowTimeout.count() << " s after it started";
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status) << "; error output: " << process->errorOutput();
    EXPECT_EQ(process->terminalModes(), process->modesAtStart());
    EXPECT_EQ(process->terminalOutput(), "") << "the prompt belongs in the window, not on the terminal";
}

// The X server killed under a running kestrel4: it may end with any exit code, but soon, by its own
// exit rather than a signal, and with the terminal as it was. The server is the test's own.
struct ServerDeath {
    Phase phase;
    int signal;
};

std::string nameOf(const ServerDeath& death) {
    return std::string(death.signal == SIGKILL ? "Sigkill" : "Sigterm") + "At" + nameOf(death.phase);
}

void PrintTo(const ServerDeath& death, std::ostream* out) { *out << nameOf(death); }

// Built before the window fixture, which connects to the server started here.
struct OwnXServer {
    OwnXServer() { ownServer.start(); }
    XServerProcess ownServer;
};

class DyingXServer : protected OwnXServer, public KestrelWindow, public ::testing::WithParamInterface<ServerDeath> {
protected:
    DyingXServer() : KestrelWindow(ownServer.display(), "no X server of the test's own: " + ownServer.error()) {}
};

TEST_P(DyingXServer, KestrelEndsWithinSecondsWithoutASignalAndLeavesTheTerminalAsItWas) {
    const ServerDeath death = GetParam();
    faultCase = "XServer" + nameOf(death);
    ASSERT_NO_FATAL_FAILURE(reach(death.phase));
    x.disconnect();
    ownServer.kill(death.signal);
    const std::optional<int> status = process->waitForExit(exitTimeout);
    RecordProperty("error_output", process->errorOutput());
    ASSERT_TRUE(status) << "kestrel4 still runs " << exitTimeout.count() << " s after its X server ended";
    EXPECT_TRUE(WIFEXITED(*status)) << describeStatus(*status) << (WCOREDUMP(*status) ? ", core dumped" : "")
                                    << "; error output: " << process->errorOutput();
    EXPECT_EQ(process->terminalModes(), process->modesAtStart()) << "the terminal's settings were not restored";
}

INSTANTIATE_TEST_SUITE_P(Faults, DyingXServer,
                         ::testing::Values(ServerDeath{Phase::firstPrompt, SIGTERM}, ServerDeath{Phase::drawing, SIGTERM},
                                           ServerDeath{Phase::firstPrompt, SIGKILL}, ServerDeath{Phase::drawing, SIGKILL}),
                         [](const auto& death) { return nameOf(death.param); });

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
