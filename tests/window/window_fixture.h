// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The fixture of the window tests: the real kestrel4 started on an X server, its window read back
// and compared with the pictures of a headless run, and every end checked for its exit code, the
// window's end and the terminal's settings.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/pictures/picture_assert.h"
#include "tests/window/kestrel_process.h"
#include "tests/window/window_picture.h"
#include "tests/window/x_server.h"
#include "tests/window/x_session.h"

namespace window_testing {

using namespace std::chrono_literals;

inline const std::string kestrelProgram = KESTREL4_PROGRAM;
inline const std::string installedIcon = KESTREL4_ICON_32;
inline const std::string windowTitle = "KESTREL4";
constexpr Seconds windowTimeout{15};  // the first start also loads the X and GL libraries
constexpr Seconds pictureTimeout{5};
constexpr Seconds exitTimeout{5};

void PrintTo(const TerminalModes& modes, std::ostream* out);

enum class Wait { firstPrompt, patternPrompt, finalPrompt };
const char* nameOf(Wait wait);

inline const KeyStroke keyA{"a", {}};
inline const KeyStroke keyB{"b", {}};

// The pictures at the three waits of a headless run of the same program: the reference that the
// window must show, made by the other platform. With standard output redirected the prompts go
// there as bytes, and the window shows the figures alone.
const std::vector<Picture>& headlessPictures(bool outputToConsole = true);

std::string describeStatus(int status);

inline bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// One row for each fault case: how the run ended and what became of the terminal. The rows of one
// test program are printed as a table when it ends, so a run of all the cases shows them together.
struct FaultRow {
    std::string name, end, terminal;
};

std::vector<FaultRow>& faultRows();

std::string environmentValue(const char* name);

enum class Phase { firstPrompt, drawing, patternPrompt, finalPrompt };
const char* nameOf(Phase phase);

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
        ASSERT_NO_FATAL_FAILURE(findWindowTitled(windowTitle));
    }

    // Waits for the started kestrel4's window, titled `title`.
    void findWindowTitled(const std::string& title) {
        waitUntil(
            [&] {
                window = x.findWindow(title, process->pid());
                return window || !process->running();
            },
            windowTimeout);
        ASSERT_TRUE(window) << "no window titled " << title << " appeared; kestrel4 "
                            << (process->running() ? "still running" : "ended")
                            << "; its error output: " << process->errorOutput();
    }

    // The started kestrel4 ends with exit code 2 and no window under any of `titles` on the way, as
    // an option refused at the start ends. Returns what it wrote on standard error.
    std::string expectRefusedBeforeAnyWindow(const std::vector<std::string>& titles) {
        bool windowSeen = false;
        const bool ended = waitUntil(
            [&] {
                for (const std::string& title : titles) windowSeen = windowSeen || x.findWindow(title, process->pid());
                return !process->running();
            },
            windowTimeout);
        EXPECT_TRUE(ended) << "kestrel4 still runs; error output: " << process->errorOutput();
        if (!ended) return {};
        const int status = *process->waitForExit(0s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << describeStatus(status);
        EXPECT_FALSE(windowSeen);
        return process->errorOutput();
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
            const std::string capturePath = pictures::failedPicturePath(name + "-window.png");
            if (capture) pictures::writePng(capturePath, *capture);
            return ::testing::AssertionFailure()
                   << name << ": " << previous->problem << "; the capture is in " << capturePath;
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
        const std::string capturePath = pictures::failedPicturePath(name + "-window.png");
        if (capture) pictures::writePng(capturePath, *capture);
        pictures::writePng(pictures::failedPicturePath(name + "-expected.png"), reference.image);
        return ::testing::AssertionFailure()
               << name << " at fit: " << mismatch << "; " << capturePath << " and -expected.png written";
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

// The user's ends and the faults that should end a run the same way. SIGHUP is the terminal going
// away as a signal; closing the terminal is the real thing, after which its settings are gone.
enum class Ending { closeWindow, terminate, interrupt, ctrlCInTerminal, hangUp, closeTerminal };

struct EndingCase {
    Ending ending;
    Phase phase;
};

std::string nameOf(const EndingCase& c);
void PrintTo(const EndingCase& c, std::ostream* out);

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

// Built before the window fixture, which connects to the server started here.
struct OwnXServer {
    OwnXServer() { ownServer.start(); }
    XServerProcess ownServer;
};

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

}  // namespace window_testing
