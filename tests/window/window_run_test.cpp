// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A whole run in the window: each wait shown as the headless run shows it, the keys that end a
// wait and those that do not, every way the user or a fault ends the run, and the window itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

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

// Standard output a pipe that nobody reads: a write that waits for a reader still obeys the first
// stop, and the window goes on being served. Before, the write retried its EINTR for ever, and
// before the window was up SIGTERM ended the process by its default action (rc -15). NO87 sets
// where the write waits: 120,000 bytes, before the window; 4,080, which leave less of the pipe's
// page than the first prompt needs, at that prompt with the window up.
struct StalledOutputCase {
    const char* name;
    std::size_t no87Bytes;
    bool windowUp;
    int signal;  // 0: the window's close button
};

void PrintTo(const StalledOutputCase& c, std::ostream* out) { *out << c.name; }

class StalledOutput : public KestrelWindow, public ::testing::WithParamInterface<StalledOutputCase> {};

TEST_P(StalledOutput, EndsInOrderAtTheFirstStop) {
    const StalledOutputCase row = GetParam();
    faultCase = std::string("StalledOutput") + row.name;
    LaunchSettings settings;
    settings.arguments = {"--scale", "1"};
    settings.output = Stream::unreadPipe;
    settings.environment = {"NO87=" + std::string(row.no87Bytes, 'x')};
    if (row.windowUp) {
        ASSERT_NO_FATAL_FAILURE(launch(std::move(settings), 1));
        ASSERT_TRUE(shows(Wait::firstPrompt)) << "the window is not served while the write waits";
    } else {
        ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
        ASSERT_TRUE(waitUntil([&] { return process->scheduling() && process->scheduling()->asleep; }, windowTimeout));
        EXPECT_FALSE(x.findWindow(windowTitle, process->pid())) << "the write should wait before the window";
    }
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(process->running()) << "the write did not wait: " << describeStatus(*process->waitForExit(0s));
    if (row.signal != 0)
        process->sendSignal(row.signal);
    else
        x.sendDeleteWindow(*window);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Faults, StalledOutput,
                         ::testing::Values(StalledOutputCase{"SigtermBeforeTheWindow", 120'000, false, SIGTERM},
                                           StalledOutputCase{"SigintBeforeTheWindow", 120'000, false, SIGINT},
                                           StalledOutputCase{"SigtermWithTheWindowUp", 4'080, true, SIGTERM},
                                           StalledOutputCase{"SighupWithTheWindowUp", 4'080, true, SIGHUP},
                                           StalledOutputCase{"CloseWindowWithTheWindowUp", 4'080, true, 0}),
                         [](const auto& c) { return std::string(c.param.name); });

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

}  // namespace
