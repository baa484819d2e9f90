// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The X server killed or stopped under a running kestrel4: the run ends soon, by its own exit,
// with the terminal as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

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
    // Two of one signal sent before the first is delivered are one: the second waits for it.
    ASSERT_TRUE(waitUntil([&] { return !process->signalPending(GetParam().first); }, exitTimeout))
        << "the first signal was never delivered";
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

}  // namespace
