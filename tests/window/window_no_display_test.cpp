// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// No window to be had: no display at all, or a video driver that shows nothing, and the
// terminal wait that takes the key in its place.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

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

// A video driver that shows nothing, named on purpose, with keys expected from the window: one line
// on standard error says so at the start; with the keys from redirected input there is nothing to say.
// With no display nothing is presented, so a recording asked for cannot be made: it says so, and
// what was at its path stays, with no new file beside it.
TEST(KestrelWithoutDisplay, ARecordingSaysItWasNotMadeAndLeavesTheOldFile) {
    char pattern[] = "/tmp/kestrel4-no-display-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern)) << "no temporary directory";
    const std::filesystem::path folder = pattern;
    const std::filesystem::path path = folder / "run.gif";
    std::ofstream(path) << "old";
    KestrelProcess process;
    LaunchSettings settings;
    settings.arguments = {"--record", path.string()};
    ASSERT_TRUE(process.start(kestrelProgram, settings)) << process.error();
    ASSERT_TRUE(process.waitForTerminalText("Hit any key to return to system", 10s))
        << "error output: " << process.errorOutput();
    process.type("x");
    const std::optional<int> status = process.waitForExit(exitTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status);
    EXPECT_NE(process.errorOutput().find("kestrel4: no window, so nothing was recorded\n"), std::string::npos)
        << ::testing::PrintToString(process.errorOutput());
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "a new file was left";
    std::filesystem::remove_all(folder);
}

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
