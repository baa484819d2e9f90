// The real kestrel4 in a window of an X server: keys typed through XTEST, the window read back at
// each wait and compared pixel for pixel with the picture of the same wait in a headless run, and
// every way a run ends checked for its exit code, the window's end and the terminal's settings:
// the user's ends, and the faults (signals, a terminal or standard stream gone, the X server killed).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/pictures/picture_assert.h"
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
const std::string installedIcon = KESTREL4_ICON_32;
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
                        std::string(displayVariable) +
                            " is not set: no X server for these tests (scripts/test starts them)") {}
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

    // Starts kestrel4 in the test's own directory, on the fixture's X server.
    void start(LaunchSettings settings) {
        settings.workingDirectory = workingDirectory;
        settings.display = server;
        process = std::make_unique<KestrelProcess>();
        ASSERT_TRUE(process->start(programFor(settings), settings)) << process->error();
    }

    // The build tree may lie where nobody cannot reach it (a clone in /root, mode 700): a run as
    // nobody starts a copy in its working directory, named from there, where it has already gone.
    std::string programFor(const LaunchSettings& settings) const {
        if (!settings.unprivileged || geteuid() != 0) return kestrelProgram;
        const std::filesystem::path copy = workingDirectory / "kestrel4";
        std::filesystem::copy_file(kestrelProgram, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        return "./kestrel4";
    }

    void start(std::vector<std::string> arguments, Stream input, Stream output) {
        LaunchSettings settings;
        settings.arguments = std::move(arguments);
        settings.input = input;
        settings.output = output;
        start(std::move(settings));
    }

    // Starts kestrel4 with its standard input on the terminal, and waits for its window. Standard
    // output elsewhere than the terminal takes the prompts' text out of the pictures.
    void launch(std::vector<std::string> arguments, std::optional<int> scale, Stream output = Stream::terminal) {
        LaunchSettings settings;
        settings.arguments = std::move(arguments);
        settings.output = output;
        launch(std::move(settings), scale);
    }

    // The same with every setting; the prompts are in the pictures when standard output is the
    // terminal (a test of the window as the console says so itself).
    void launch(LaunchSettings settings, std::optional<int> scale) {
        expectedScale = scale;
        outputToConsole = settings.output == Stream::terminal;
        ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
        waitUntil(
            [&] {
                window = x.findWindow(windowTitle, process->pid());
                return window || !process->running();
            },
            windowTimeout);
        ASSERT_TRUE(window) << "no window titled " << windowTitle << " appeared; kestrel4 "
                            << (process->running() ? "still running" : "ended")
                            << "; its error output: " << process->errorOutput();
    }

    void press(const KeyStroke& key) { ASSERT_TRUE(x.pressKey(key)) << "the keymap has no key " << key.keyName; }

    // Brings the run to `phase`; drawing is paced so that it lasts seconds.
    void reach(Phase phase) {
        ASSERT_NO_FATAL_FAILURE(launch(phase == Phase::drawing
                                           ? std::vector<std::string>{"--scale", "1", "--pace", "2000"}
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
        const std::string name = pictures::currentTestName() + "-" + nameOf(wait);
        std::optional<Sampled> previous;
        std::optional<RgbImage> capture;
        const bool shown = waitUntil(
            [&] {
                if (!process->running()) return true;
                capture = x.readWindow(*window);
                if (!capture) return false;
                Sampled sampled = samplePicture(*capture);
                const bool steady = previous && *previous == sampled;
                previous = std::move(sampled);
                return steady && previous->problem.empty() && previous->picture == expected &&
                       (!expectedScale || previous->scale == *expectedScale);
            },
            timeout);
        if (!process->running())
            return ::testing::AssertionFailure() << "kestrel4 ended (" << describeStatus(*process->waitForExit(0s))
                                                 << ") before showing the " << nameOf(wait);
        if (!previous) return ::testing::AssertionFailure() << "the window could not be read";
        if (!previous->problem.empty()) {
            if (capture) pictures::writePng(name + "-window.png", *capture);
            return ::testing::AssertionFailure()
                   << name << ": " << previous->problem << "; the capture is in " << name << "-window.png";
        }
        if (shown) return ::testing::AssertionSuccess();
        if (previous->picture != expected) return pictures::picturesEqual(expected, previous->picture, name);
        return ::testing::AssertionFailure() << "shown at scale " << previous->scale << ", not " << *expectedScale;
    }

    // The window comes to show the picture of `wait` at "fit" on a drawable of `width`×`height`, in
    // two captures in a row.
    ::testing::AssertionResult showsFit(Wait wait, int width, int height, Seconds timeout = pictureTimeout) {
        const FitReference reference = fitReference(width, height, expectedAt(wait));
        std::optional<RgbImage> previous, capture;
        std::string mismatch = "the window could not be read";
        const bool shown = waitUntil(
            [&] {
                if (!process->running()) return true;
                capture = x.readWindow(*window);
                if (!capture) return false;
                const bool steady = previous == capture;
                previous = capture;
                mismatch = fitMismatch(*capture, reference);
                return steady && mismatch.empty();
            },
            timeout);
        if (!process->running())
            return ::testing::AssertionFailure() << "kestrel4 ended (" << describeStatus(*process->waitForExit(0s))
                                                 << ") before showing the " << nameOf(wait);
        if (shown) return ::testing::AssertionSuccess();
        const std::string name = pictures::currentTestName() + "-" + nameOf(wait);
        if (capture) pictures::writePng(name + "-window.png", *capture);
        pictures::writePng(name + "-expected.png", reference.image);
        return ::testing::AssertionFailure()
               << name << " at fit: " << mismatch << "; " << name << "-window.png and -expected.png written";
    }

    // The size of the window as the X server has it, or nothing.
    std::optional<std::pair<int, int>> windowSize() {
        const std::optional<RgbImage> capture = x.readWindow(*window);
        if (!capture) return std::nullopt;
        return std::pair{capture->width, capture->height};
    }

    // The first capture within `duration` that is not the picture of `wait` (or says why none
    // could be taken); nothing when the window shows that picture all along.
    std::optional<Sampled> departureFrom(Wait wait, Seconds duration) {
        const Picture& expected = expectedAt(wait);
        std::optional<Sampled> departure;
        waitUntil(
            [&] {
                const std::optional<RgbImage> capture = process->running() ? x.readWindow(*window) : std::nullopt;
                Sampled sampled = capture ? samplePicture(*capture)
                                          : Sampled{{}, 0, "the window is gone or kestrel4 ended"};
                if (sampled.problem.empty() && sampled.picture == expected) return false;
                departure = std::move(sampled);
                return true;
            },
            duration);
        return departure;
    }

    // For all of `duration`, the program runs and its window shows the picture of `wait`.
    ::testing::AssertionResult keepsShowing(Wait wait, Seconds duration) {
        const std::optional<Sampled> departure = departureFrom(wait, duration);
        if (!departure) return ::testing::AssertionSuccess();
        if (!departure->problem.empty()) return ::testing::AssertionFailure() << departure->problem;
        return pictures::picturesEqual(expectedAt(wait), departure->picture,
                                       pictures::currentTestName() + "-" + nameOf(wait));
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
        const std::string terminal = !process->terminalOpen()                              ? "closed by the test"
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
        {"Escape", {"Alt_L"}},     // (0, 1)
        {"KP_Begin", {}},          // keypad 5 with Num Lock off: (0, 76)
        {"Pause", {"Control_L"}},  // Ctrl+Break: (0, 0)
        {"BackSpace", {"Alt_L"}},  // (0, 14)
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
    static const char* const endings[] = {"CloseWindow",     "Sigterm", "Sigint",
                                          "CtrlCInTerminal", "Sighup",  "TerminalClosed"};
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
    ASSERT_EQ(headlessPictures(false).size(), 3u)
        << "the headless run with redirected output did not stop at three waits";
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

// Redirected standard input with the window open: a poll that waits for a byte waits on the input
// and on the window together, so the prompt is on the screen and the user's ends work while no
// byte comes. A pipe whose writer stays open and says nothing is the slowest writer there is.
class InputHeldOpen : public EndingTheRun {};

TEST_P(InputHeldOpen, ShowsTheFirstPromptAndEndsInOrderAtOnce) {
    faultCase = "InputHeldOpen" + nameOf(GetParam());
    LaunchSettings settings;
    settings.arguments = {"--scale", "1"};
    settings.input = Stream::pipe;
    ASSERT_NO_FATAL_FAILURE(launch(std::move(settings), 1));
    ASSERT_TRUE(shows(Wait::firstPrompt)) << "the prompt belongs on the screen while the wait waits for a byte";
    end(GetParam().ending);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Ends, InputHeldOpen,
                         ::testing::Values(EndingCase{Ending::closeWindow, Phase::firstPrompt},
                                           EndingCase{Ending::terminate, Phase::firstPrompt},
                                           EndingCase{Ending::interrupt, Phase::firstPrompt},
                                           EndingCase{Ending::hangUp, Phase::firstPrompt}),
                         [](const auto& ending) { return nameOf(ending.param); });

// A non-blocking pipe answers "nothing yet" (EAGAIN) until its writer writes: that is no end of the
// input. The first byte ends the first wait; the triangle's first poll then waits for the next.
TEST_F(KestrelWindow, ALateFirstByteOnANonBlockingPipeEndsTheFirstWait) {
    faultCase = "NonBlockingInputLateFirstByte";
    LaunchSettings settings;
    settings.arguments = {"--scale", "1"};
    settings.input = Stream::pipe;
    settings.nonBlockingInput = true;
    ASSERT_NO_FATAL_FAILURE(launch(std::move(settings), 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    ASSERT_TRUE(keepsShowing(Wait::firstPrompt, 1s)) << "no byte yet is not the end of the input";
    process->writeInput("x");
    EXPECT_TRUE(departureFrom(Wait::firstPrompt, pictureTimeout)) << "the byte should end the first wait";
    EXPECT_TRUE(process->running()) << "the triangle's first poll should wait for the next byte";
    process->writeInput("y");  // the key that ends the triangle stage
    expectCleanEnd();
}

// A poll takes one byte, and the bytes it never polled belong to whoever reads the input next, as in
// (kestrel4 > /dev/null; cat) < file: the first wait takes 'x', the triangle's first poll 'y'.
TEST_F(KestrelWindow, TheBytesThatNoPollTookAreLeftForTheNextReader) {
    const std::filesystem::path input = workingDirectory / "input";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fputs("xyTHE REST\n", file);
    std::fclose(file);
    LaunchSettings settings;
    settings.arguments = {"--scale", "1"};
    settings.input = Stream::file;
    settings.inputFile = input;
    settings.output = Stream::null;
    ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
    const std::optional<int> status = process->waitForExit(windowTimeout);
    ASSERT_TRUE(status) << "kestrel4 still runs " << windowTimeout.count() << " s after it started";
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status) << "; error output: " << process->errorOutput();
    EXPECT_EQ(process->inputOffset(), 2) << "two polls, two bytes";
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
                         ::testing::Values(ServerDeath{Phase::firstPrompt, SIGTERM},
                                           ServerDeath{Phase::drawing, SIGTERM},
                                           ServerDeath{Phase::firstPrompt, SIGKILL},
                                           ServerDeath{Phase::drawing, SIGKILL}),
                         [](const auto& death) { return nameOf(death.param); });

TEST_F(KestrelWindow, PrintScreenSavesThePictureAsPngAndNamesIt) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "2"}, 2));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press({"Print", {}});
    const std::filesystem::path file = workingDirectory / "kestrel4-0001.png";
    std::optional<RgbImage> saved;
    waitUntil([&] { return (saved = pictures::readPng(file.string())).has_value(); }, pictureTimeout);
    ASSERT_TRUE(saved) << file << " was not written, or is no PNG file; error output: " << process->errorOutput();
    const Sampled sampled = samplePicture(*saved);
    ASSERT_EQ(sampled.problem, "");
    EXPECT_TRUE(pictures::picturesEqual(headlessPictures()[0], sampled.picture, pictures::currentTestName()));
    EXPECT_TRUE(waitUntil([&] { return process->errorOutput().find("kestrel4-0001.png") != std::string::npos; }, 2s))
        << "the file's name is not in the error output: " << process->errorOutput();
    EXPECT_TRUE(keepsShowing(Wait::firstPrompt, 300ms)) << "PrintScreen is no key for the program";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// The title bar and the task bar show the picture that the desktop's menu shows.
TEST_F(KestrelWindow, ItsIconIsTheInstalled32PixelIcon) {
    const std::optional<RgbImage> installed = pictures::readPng(installedIcon);
    ASSERT_TRUE(installed) << installedIcon << " cannot be read as a PNG";
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    const std::optional<RgbImage> icon = x.windowIcon(*window);
    ASSERT_TRUE(icon) << "the window has no icon (_NET_WM_ICON)";
    EXPECT_TRUE(pictures::picturesEqual(*installed, *icon));
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// A waiting program blocks rather than polls: at the first prompt its main thread is found asleep,
// not running or ready to run, and it goes to sleep about as often as its idle limit comes round
// (ten times a second), not once per poll. What little CPU it takes is a benchmark's figure.
TEST_F(KestrelWindow, SleepsWhileWaitingAtTheFirstPrompt) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    const std::optional<KestrelProcess::Scheduling> before = process->scheduling();
    ASSERT_TRUE(before) << "no scheduling state in /proc for kestrel4";
    const auto start = Clock::now();
    constexpr int samples = 200;
    int asleep = 0;
    for (int sample = 0; sample < samples; ++sample) {
        const std::optional<KestrelProcess::Scheduling> now = process->scheduling();
        ASSERT_TRUE(now) << "kestrel4 ended at its first prompt";
        asleep += now->asleep ? 1 : 0;
        std::this_thread::sleep_for(10ms);
    }
    const Seconds elapsed = Clock::now() - start;
    const long sleeps = process->scheduling().value_or(*before).voluntarySwitches - before->voluntarySwitches;
    RecordProperty("asleep_samples", asleep);
    RecordProperty("sleeps_per_second", std::to_string(static_cast<double>(sleeps) / elapsed.count()));
    EXPECT_GE(asleep, samples * 3 / 4) << "asleep in " << asleep << " of " << samples << " samples";
    EXPECT_LT(static_cast<double>(sleeps), 50 * elapsed.count())
        << sleeps << " sleeps in " << elapsed.count() << " s: the wait wakes far more often than its idle limit";
    EXPECT_TRUE(shows(Wait::firstPrompt));
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// Fullscreen as a window manager gives it (scripts/test runs openbox on a 1280×1024 screen).
class FullscreenWindow : public KestrelWindow {
protected:
    FullscreenWindow() : KestrelWindow("KESTREL_WM_DISPLAY") {}
};

const KeyStroke altEnter{"Return", {"Alt_L"}};

// On the 1280×1024 screen the largest whole scale, 2, fills 94 % of the height: it is kept, the
// picture centred in black.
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

// A screen of the test's own size, with openbox or with no window manager at all. Built before the
// window fixture, which connects to the server started here.
struct OwnScreen {
    OwnScreen(const std::string& size, bool managed) {
        if (!ownServer.start(size) || (managed && !ownServer.startWindowManager()))
            whyNone = "no X server of the test's own: " + ownServer.error();
        else
            display = ownServer.display();
    }
    XServerProcess ownServer;
    std::string display, whyNone;
};

// SDL's renderer for the programs that the test starts: its own choice (OpenGL under Xvfb), or
// the software renderer of machines without OpenGL, which draws and presents differently.
class RendererChoice {
public:
    explicit RendererChoice(const std::string& renderer) : previous(environmentValue("SDL_RENDER_DRIVER")) {
        if (renderer.empty())
            ::unsetenv("SDL_RENDER_DRIVER");
        else
            ::setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
    }
    ~RendererChoice() {
        if (previous.empty())
            ::unsetenv("SDL_RENDER_DRIVER");
        else
            ::setenv("SDL_RENDER_DRIVER", previous.c_str(), 1);
    }
    RendererChoice(const RendererChoice&) = delete;
    RendererChoice& operator=(const RendererChoice&) = delete;

private:
    std::string previous;
};

// A bare X server of a common desktop size: no window manager takes a fullscreen request.
class BareDesktop : protected OwnScreen, public KestrelWindow {
protected:
    BareDesktop() : OwnScreen("1920x1080", false), KestrelWindow(display, whyNone) {}
};

class AltEnterOnABareDesktop : public BareDesktop, public ::testing::WithParamInterface<std::string> {};

// Fullscreen fills the screen even where no window manager does it, and the picture follows the
// window's real size both ways: at fit in fullscreen (2 × 480 rows fill 89 % of 1080), at the
// whole scale 2 in the window, through every stage.
TEST_P(AltEnterOnABareDesktop, TwiceAtEachWaitShowsTheHeadlessPicture) {
    const RendererChoice renderer(GetParam());
    ASSERT_NO_FATAL_FAILURE(launch(std::vector<std::string>{}, 2));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(altEnter);
        ASSERT_TRUE(showsFit(wait, 1920, 1080)) << "in fullscreen";
        press(altEnter);
        ASSERT_TRUE(shows(wait)) << "back in the window";
        EXPECT_EQ(windowSize(), (std::pair{1280, 960}));
        if (wait == Wait::firstPrompt) {
            x.movePointer(960, 540);
            EXPECT_TRUE(waitUntil([&] { return x.pointerShows() == true; }, 2s)) << "the window hides the pointer";
        }
        press(keyA);
    }
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Renderers, AltEnterOnABareDesktop, ::testing::Values("", "software"),
                         [](const auto& renderer) { return renderer.param.empty() ? "Default" : "Software"; });

TEST_F(BareDesktop, ScaleFitFillsTheLargestWindowOfTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "fit"}, std::nullopt));
    EXPECT_TRUE(showsFit(Wait::firstPrompt, 1440, 1080));
    EXPECT_EQ(process->errorOutput(), "");
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// A scale whose window would not fit the desktop is lowered to the largest that does, with a note.
struct ScaleCase {
    std::string name, asked;
    int shown;
    std::string note;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScaleOption : public BareDesktop, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleOption, OpensAWindowThatFitsTheDesktop) {
    const ScaleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", c.asked}, c.shown));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    EXPECT_EQ(windowSize(), (std::pair{640 * c.shown, 480 * c.shown}));
    EXPECT_EQ(process->errorOutput(), c.note);
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Desktop1920x1080, ScaleOption,
    ::testing::Values(
        ScaleCase{"Fits", "2", 2, ""},
        ScaleCase{"OneTooLarge", "3", 2, "kestrel4: --scale 3 does not fit the desktop (1920x1080): scale 2\n"},
        ScaleCase{"Largest", "16", 2, "kestrel4: --scale 16 does not fit the desktop (1920x1080): scale 2\n"}),
    [](const auto& c) { return c.param.name; });

// Screens on which no whole scale fills 90 % of the height: fullscreen shows the picture at fit.
struct FitScreen {
    std::string name, size;
    bool managed;
    int width, height;
    std::string renderer;  // empty: SDL's own choice
};

void PrintTo(const FitScreen& screen, std::ostream* out) { *out << screen.name; }

class FullscreenAtFit : public ::testing::WithParamInterface<FitScreen>, protected OwnScreen, public KestrelWindow {
protected:
    FullscreenAtFit() : OwnScreen(GetParam().size, GetParam().managed), KestrelWindow(display, whyNone) {}
};

TEST_P(FullscreenAtFit, AWholeRunFillsTheLargest4To3AreaWithoutThePointer) {
    const FitScreen& screen = GetParam();
    const RendererChoice renderer(screen.renderer);
    ASSERT_NO_FATAL_FAILURE(launch({"--fullscreen"}, std::nullopt));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(showsFit(wait, screen.width, screen.height));
        if (wait == Wait::firstPrompt) {
            x.movePointer(screen.width / 2, screen.height / 2);
            EXPECT_TRUE(waitUntil([&] { return x.pointerShows() == false; }, 2s))
                << "the pointer shows over the picture";
        }
        press(keyA);
    }
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FullscreenAtFit,
    ::testing::Values(FitScreen{"Laptop1366x768", "1366x768", true, 1366, 768, ""},
                      FitScreen{"Laptop1366x768SoftwareRenderer", "1366x768", true, 1366, 768, "software"},
                      FitScreen{"Laptop1600x900WithoutWindowManager", "1600x900", false, 1600, 900, ""},
                      FitScreen{"Desktop600x400WithoutWindowManager", "600x400", false, 600, 400, ""}),
    [](const auto& screen) { return screen.param.name; });

// No display to be had: the report of error 5, then the end-of-run prompt waits for one key from
// the terminal, in raw mode without echo, and the terminal is restored afterwards.
TEST(KestrelWithoutDisplay, ReportsIllegalFunctionCallAndWaitsForAKeyFromTheTerminal) {
    KestrelProcess process;
    ASSERT_TRUE(process.start(kestrelProgram, {})) << process.error();
    const std::string prompt = "Hit any key to return to system";
    ASSERT_TRUE(process.waitForTerminalText(prompt, 10s))
        << "standard output: " << ::testing::PrintToString(process.terminalOutput())
        << "; error output: " << process.errorOutput();
    const bool raw = waitUntil(
        [&] {
            const tcflag_t local = process.terminalModes().local;
            return (local & (ECHO | ICANON)) == 0;
        },
        3s);
    EXPECT_TRUE(raw) << "the key wait should put the terminal in raw mode without echo";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(process.running()) << "kestrel4 ended without waiting for a key";
    process.type("x");
    const std::optional<int> status = process.waitForExit(exitTimeout);
    ASSERT_TRUE(status) << "a key typed into the terminal did not end the wait";
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status);
    const std::regex report(
        "\r\nIllegal function call in module KESTREL4 at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"
        "\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(std::regex_match(process.terminalOutput(), report))
        << ::testing::PrintToString(process.terminalOutput());
    EXPECT_EQ(process.terminalModes(), process.modesAtStart());
}

// An X server that stops answering (SIGSTOP, a hung remote display) can hold the orderly end in the
// display's teardown: a second SIGINT or SIGTERM then ends the process at once, with exit code 0.
struct SignalPair {
    int first, second;
};

std::string nameOf(const SignalPair& pair) {
    const auto name = [](int signal) { return std::string(signal == SIGINT ? "Sigint" : "Sigterm"); };
    return name(pair.first) + "Then" + name(pair.second);
}

void PrintTo(const SignalPair& pair, std::ostream* out) { *out << nameOf(pair); }

class StoppedXServer : protected OwnXServer, public KestrelWindow, public ::testing::WithParamInterface<SignalPair> {
protected:
    StoppedXServer() : KestrelWindow(ownServer.display(), "no X server of the test's own: " + ownServer.error()) {}
};

TEST_P(StoppedXServer, ASecondSignalEndsTheProcessAtOnceWithExitCodeZero) {
    faultCase = "XServerStopped" + nameOf(GetParam());
    ASSERT_NO_FATAL_FAILURE(reach(Phase::firstPrompt));
    x.disconnect();
    ownServer.signal(SIGSTOP);
    process->sendSignal(GetParam().first);
    std::this_thread::sleep_for(500ms);  // the end begins, and waits for the server
    process->sendSignal(GetParam().second);
    const std::optional<int> status = process->waitForExit(exitTimeout);
    ownServer.signal(SIGCONT);
    ASSERT_TRUE(status) << "kestrel4 still runs " << exitTimeout.count() << " s after the second signal";
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status) << "; error output: " << process->errorOutput();
    EXPECT_EQ(process->terminalModes(), process->modesAtStart()) << "the terminal's settings were not restored";
}

INSTANTIATE_TEST_SUITE_P(Faults, StoppedXServer,
                         ::testing::Values(SignalPair{SIGTERM, SIGTERM}, SignalPair{SIGINT, SIGINT},
                                           SignalPair{SIGTERM, SIGINT}),
                         [](const auto& pair) { return nameOf(pair.param); });

// After a screenshot the title names the file, or why there is none, for a few seconds: a user
// without a terminal learns of it there. Shift+PrintScreen, for the desktops that keep PrintScreen.
struct ScreenshotCase {
    const char* name;
    bool directoryRemoved;  // after the start, so the screenshot fails
    const char* titleNames;
};

void PrintTo(const ScreenshotCase& c, std::ostream* out) { *out << c.name; }

class ScreenshotTitle : public KestrelWindow, public ::testing::WithParamInterface<ScreenshotCase> {};

TEST_P(ScreenshotTitle, NamesTheOutcomeThenReturnsToTheProgramsName) {
    const std::filesystem::path shots = workingDirectory / "shots";
    std::filesystem::create_directory(shots);
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1", "--screenshot-dir", shots.string()}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    if (GetParam().directoryRemoved) std::filesystem::remove(shots);
    press({"Print", {"Shift_L"}});
    std::optional<std::string> title;
    const bool named = waitUntil(
        [&] {
            title = x.windowTitle(*window);
            return title && title->find(GetParam().titleNames) != std::string::npos;
        },
        pictureTimeout);
    EXPECT_TRUE(named) << "title: " << title.value_or("(none)") << "; error output: " << process->errorOutput();
    EXPECT_TRUE(waitUntil([&] { return x.windowTitle(*window) == windowTitle; }, 10s))
        << "the title stays " << x.windowTitle(*window).value_or("(none)");
    EXPECT_TRUE(keepsShowing(Wait::firstPrompt, 300ms)) << "Shift+PrintScreen is no key for the program";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ScreenshotTitle,
                         ::testing::Values(ScreenshotCase{"Saved", false, "kestrel4-0001.png"},
                                           ScreenshotCase{"DirectoryGone", true, "No such file or directory"}),
                         [](const auto& c) { return std::string(c.param.name); });

// A screenshot directory that cannot take a file is refused at the start, as a wrong option is:
// one line on standard error, exit code 2, no window.
struct DirectoryFault {
    const char* name;
    const char* path;  // inside the test's directory
    bool isFile;       // made as a file, not a directory
    bool readOnly;     // made as a directory without write permission
};

void PrintTo(const DirectoryFault& c, std::ostream* out) { *out << c.name; }

class ScreenshotDirectory : public KestrelWindow, public ::testing::WithParamInterface<DirectoryFault> {};

TEST_P(ScreenshotDirectory, IsRefusedAtTheStartInOneLineWithExitCodeTwo) {
    const DirectoryFault fault = GetParam();
    const std::filesystem::path path = workingDirectory / fault.path;
    if (fault.isFile) std::fclose(std::fopen(path.c_str(), "w"));
    if (fault.readOnly) {
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
        std::filesystem::permissions(workingDirectory, std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    }
    LaunchSettings settings;
    settings.arguments = {"--screenshot-dir", fault.path};
    settings.unprivileged = fault.readOnly;  // root writes anywhere
    ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
    bool windowSeen = false;
    const bool ended = waitUntil(
        [&] {
            windowSeen = windowSeen || x.findWindow(windowTitle, process->pid());
            return !process->running();
        },
        windowTimeout);
    ASSERT_TRUE(ended) << "kestrel4 still runs; error output: " << process->errorOutput();
    const int status = *process->waitForExit(0s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << describeStatus(status);
    EXPECT_FALSE(windowSeen);
    const std::string error = process->errorOutput();
    EXPECT_TRUE(error.find(fault.path) != std::string::npos && error.find('\n') == error.size() - 1)
        << "one line that names the directory: " << ::testing::PrintToString(error);
    EXPECT_EQ(process->terminalOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenshotDirectory,
                         ::testing::Values(DirectoryFault{"Missing", "missing", false, false},
                                           DirectoryFault{"NotADirectory", "file", true, false},
                                           DirectoryFault{"NotWritable", "read-only", false, true}),
                         [](const auto& fault) { return std::string(fault.param.name); });

// --window-console makes the window the console whatever the standard streams are: started from a
// launcher, standard input is /dev/null and standard output goes anywhere. A whole run then takes
// its keys from the window and draws its prompts, and standard output gets nothing.
TEST_F(KestrelWindow, WindowConsoleRunsAWholeRunFromTheWindowWithInputFromDevNull) {
    LaunchSettings settings;
    settings.arguments = {"--scale", "1", "--window-console"};
    settings.input = Stream::null;
    settings.output = Stream::pipe;
    ASSERT_NO_FATAL_FAILURE(launch(std::move(settings), 1));
    outputToConsole = true;  // the prompts are drawn
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(keyA);
    }
    expectCleanEnd();
    EXPECT_EQ(process->pipedOutput(), "") << "standard output is not the console's";
}

// The host check passes on Linux whatever the kernel's release says: under setarch --uname-2.6 the
// run is the same.
TEST_F(KestrelWindow, AnOldKernelReleaseIsNoOldHost) {
    if (!std::filesystem::exists("/usr/bin/setarch")) GTEST_SKIP() << "no setarch (util-linux) on this machine";
    LaunchSettings settings;
    settings.arguments = {"--scale", "1"};
    settings.launcher = {"/usr/bin/setarch", "x86_64", "--uname-2.6"};
    ASSERT_NO_FATAL_FAILURE(launch(std::move(settings), 1));
    ASSERT_TRUE(shows(Wait::firstPrompt)) << "standard output: " << ::testing::PrintToString(process->terminalOutput());
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// A video driver that shows nothing, named on purpose, with keys expected from the window: one line
// on standard error says so at the start; with the keys from redirected input there is nothing to say.
struct InvisibleDriverCase {
    const char* name;
    const char* driver;
    Stream input;
    bool warned;
};

void PrintTo(const InvisibleDriverCase& c, std::ostream* out) { *out << c.name; }

class InvisibleDriver : public ::testing::TestWithParam<InvisibleDriverCase> {};

TEST_P(InvisibleDriver, SaysOnceAtTheStartThatNoKeyWillCome) {
    const InvisibleDriverCase c = GetParam();
    KestrelProcess process;
    LaunchSettings settings;
    settings.input = c.input;
    settings.environment = {std::string("SDL_VIDEODRIVER=") + c.driver};
    ASSERT_TRUE(process.start(kestrelProgram, settings)) << process.error();
    if (c.input == Stream::terminal) {
        EXPECT_TRUE(waitUntil([&] { return process.errorOutput().find('\n') != std::string::npos; }, 5s))
            << "nothing on standard error";
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(process.running()) << "the program should still wait";
        process.sendSignal(SIGTERM);
    }
    const std::optional<int> status = process.waitForExit(exitTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status);
    const std::string error = process.errorOutput();
    if (c.warned) {
        EXPECT_TRUE(error.find(c.driver) != std::string::npos && error.find('\n') == error.size() - 1)
            << "one line that names the driver: " << ::testing::PrintToString(error);
    } else {
        EXPECT_EQ(error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, InvisibleDriver,
    ::testing::Values(InvisibleDriverCase{"DummyKeysFromTheWindow", "dummy", Stream::terminal, true},
                      InvisibleDriverCase{"OffscreenKeysFromTheWindow", "offscreen", Stream::terminal, true},
                      InvisibleDriverCase{"DummyKeysFromDevNull", "dummy", Stream::null, false}),
    [](const auto& c) { return std::string(c.param.name); });

// Whatever ends the process while the end-of-run wait has the terminal in raw mode gives the
// terminal back first; the process still ends as the signal ends it.
class FatalSignalAtTheTerminalWait : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalAtTheTerminalWait, GivesTheTerminalBackBeforeTheProcessEnds) {
    KestrelProcess process;
    ASSERT_TRUE(process.start(kestrelProgram, {})) << process.error();
    ASSERT_TRUE(process.waitForTerminalText("Hit any key to return to system", 10s))
        << "standard output: " << ::testing::PrintToString(process.terminalOutput());
    ASSERT_TRUE(waitUntil([&] { return (process.terminalModes().local & (ECHO | ICANON)) == 0; }, 3s))
        << "the wait should put the terminal in raw mode";
    process.sendSignal(GetParam());
    const std::optional<int> status = process.waitForExit(exitTimeout);
    ASSERT_TRUE(status) << "the signal did not end the process";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam()) << describeStatus(*status);
    EXPECT_EQ(process.terminalModes(), process.modesAtStart()) << "the terminal is left raw";
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalAtTheTerminalWait, ::testing::Values(SIGQUIT, SIGUSR1, SIGALRM),
                         [](const auto& signal) { return std::string(sigabbrev_np(signal.param)); });

}  // namespace
