// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Standard input redirected while the window is shown: the end of the input, a writer that says
// nothing, bytes left for the next reader, and the window as the console whatever the streams are.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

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

// Started from a launcher without --window-console, standard input is /dev/null and the run ends at
// its first prompt as the redirected console's rule says, with one line on standard error that
// names the option; input that ends later ends the run in silence.
struct EarlyEndCase {
    const char* name;
    Stream input;  // /dev/null, or a file of these bytes:
    const char* bytes;
    bool noted;
};

void PrintTo(const EarlyEndCase& c, std::ostream* out) { *out << c.name; }

class InputEnd : public KestrelWindow, public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(InputEnd, AtTheFirstPromptIsExplainedInOneLine) {
    const EarlyEndCase c = GetParam();
    LaunchSettings settings;
    settings.input = c.input;
    settings.output = Stream::null;
    if (c.input == Stream::file) {
        settings.inputFile = workingDirectory / "input";
        std::FILE* file = std::fopen(settings.inputFile.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs(c.bytes, file);
        std::fclose(file);
    }
    ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
    const std::optional<int> status = process->waitForExit(windowTimeout);
    ASSERT_TRUE(status) << "kestrel4 still runs " << windowTimeout.count() << " s after it started";
    EXPECT_TRUE(exitedWithZero(*status)) << describeStatus(*status) << "; error output: " << process->errorOutput();
    const std::string error = process->errorOutput();
    if (c.noted) {
        EXPECT_TRUE(error.find("--window-console") != std::string::npos && error.find('\n') == error.size() - 1)
            << "one line that names --window-console: " << ::testing::PrintToString(error);
    } else {
        EXPECT_EQ(error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputEnd,
                         ::testing::Values(EarlyEndCase{"DevNull", Stream::null, "", true},
                                           EarlyEndCase{"AFileOfOneByte", Stream::file, "x", false}),
                         [](const auto& c) { return std::string(c.param.name); });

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

}  // namespace
